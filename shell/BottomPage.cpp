#include "BottomPage.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "PageParts.h"

BottomPage::BottomPage(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(PageParts::PAGE_HEIGHT);
}

void BottomPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    QWidget::paintEvent(event);
}

void BottomPage::addSupportButtons(QBoxLayout *row, Qt::Alignment alignment)
{
    QPushButton *customer = PageParts::customerButton(this);
    QPushButton *telephone = PageParts::hotLineButton(this);
    row->addWidget(customer, 0, alignment);
    row->addWidget(telephone, 0, alignment);
    connect(customer, &QPushButton::clicked, this, &BottomPage::customerServiceRequested);
    connect(telephone, &QPushButton::clicked, this, &BottomPage::hotLineRequested);
}
