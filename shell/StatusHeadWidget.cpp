#include "StatusHeadWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "PageParts.h"
#include "WindowPages.h"

namespace {

const int TIP_POINTS = 18;
const QColor TIP_COLOUR(51, 51, 51);

} // namespace

void StatusHeadWidget::Init()
{
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(PageParts::picture("itunes.png")));
    tipLabel = new QLabel(tr("从iTunes设备扫描恢复"), this);
    tipLabel->setObjectName("tipLabel");
    tipLabel->setFont(PageParts::pointFont(TIP_POINTS));
    PageParts::setTextColour(tipLabel, TIP_COLOUR);
    QPushButton *customer = PageParts::customerButton(this);
    QPushButton *telephone = PageParts::hotLineButton(this);

    auto *row = new QHBoxLayout(this);
    row->setMargin(0);
    row->setSpacing(0);
    row->addWidget(icon);
    row->addWidget(tipLabel);
    row->addStretch();
    row->addWidget(customer);
    row->addWidget(telephone);
    setFixedHeight(WindowPages::TOOL_HEIGHT);

    connect(customer, &QPushButton::clicked, this, &StatusHeadWidget::customerServiceRequested);
    connect(telephone, &QPushButton::clicked, this, &StatusHeadWidget::hotLineRequested);
}

void StatusHeadWidget::updateTipText(const QString &text)
{
    tipLabel->setFont(PageParts::pointFont(TIP_POINTS));
    tipLabel->setText(text);
}
