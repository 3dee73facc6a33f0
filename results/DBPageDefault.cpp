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
    text = new QLabel(this);
    text->setFont(QFont("微软雅黑", 21));
    text->setTextFormat(Qt::PlainText);
    showScanning();
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
}

void DBPageDefault::showScanning()
{
    failed = false;
    text->setText(tr("正在进行扫描, 请稍后..."));
}

void DBPageDefault::showFailure(const QString &reason)
{
    failed = true;
    text->setText(tr("扫描失败：%1").arg(reason));
}

void DBPageDefault::showEnded(bool found)
{
    if (failed)
        return;
    text->setText(found ? tr("扫描完成，请点击左侧的分类查看结果") : tr("扫描完成，没有找到可以恢复的数据"));
}

void DBPageDefault::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(rect(), Qt::white);
    QWidget::paintEvent(event);
}
