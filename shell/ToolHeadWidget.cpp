#include "ToolHeadWidget.h"

#include <QHBoxLayout>

#include "ModeTabWidget.h"
#include "WindowPages.h"

namespace {

ModeTabWidget *modeTab(QWidget *parent, const char *name, bool active)
{
    auto *tab = new ModeTabWidget(parent);
    tab->setObjectName(name);
    tab->Init(active);
    tab->setFixedHeight(WindowPages::TOOL_HEIGHT);
    tab->setCursor(Qt::PointingHandCursor);
    return tab;
}

} // namespace

void ToolHeadWidget::Init()
{
    leftTab = modeTab(this, "leftTab", true);
    leftTab->setInfo(":new/image/res/icon_iphone_01.png", ":new/image/res/icon_iphone_02.png",
                     tr("从iPhone设备扫描恢复"), tr("通过扫描iPhone设备查找最近删除的数据。完美"),
                     tr("支持图片、微信、短信和联系人的读取和恢复"));
    rightTab = modeTab(this, "rightTab", false);
    rightTab->setInfo(":new/image/res/icon_itunes_01.png", ":new/image/res/icon_itunes_02.png",
                      tr("从iTunes备份文件恢复"), tr("通过iTunes备份文件进行恢复，完美支持"),
                      tr("图片、微信、短信和联系人的读取和恢复"));

    auto *separator = new QWidget(this);
    separator->setFixedWidth(1);
    separator->setAutoFillBackground(true);
    separator->setStyleSheet("background-color:rgb(220,220,220);");

    auto *row = new QHBoxLayout(this);
    row->setMargin(0);
    row->setSpacing(0);
    row->addWidget(leftTab, 1);
    row->addWidget(separator);
    row->addWidget(rightTab, 1);
    setFixedHeight(WindowPages::TOOL_HEIGHT);

    connect(leftTab, &QPushButton::clicked, this, &ToolHeadWidget::clickLeftTab);
    connect(rightTab, &QPushButton::clicked, this, &ToolHeadWidget::clickRightTab);
}

void ToolHeadWidget::showTab(Tab tab)
{
    leftTab->setActive(tab == DEVICE_TAB);
    rightTab->setActive(tab == BACKUP_TAB);
}

void ToolHeadWidget::clickLeftTab()
{
    emit tabChosen(DEVICE_TAB);
}

void ToolHeadWidget::clickRightTab()
{
    emit tabChosen(BACKUP_TAB);
}
