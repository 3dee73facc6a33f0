#include "DBPageDefault.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const int TOP_SPACING = 50;

} // namespace

DBPageDefault::DBPageDefault(QWidget *parent) : QWidget(parent)
{
    Init();
}

void DBPageDefault::Init()
{
    auto *column = new QVBoxLayout(this);
    column->addSpacing(TOP_SPACING);
    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(":/new/image/res/inter2.png"));
    auto *text = new QLabel(tr("正在进行扫描, 请稍后..."), this);
    text->setFont(QFont("微软雅黑", 21));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
}

void DBPageDefault::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(rect(), Qt::white);
    QWidget::paintEvent(event);
}
