#include "guide_view.h"

#include "EventHandler.h"
#include "GlobalManager.h"
#include "TavrinWindow.h"
#include "ToolHeadWidget.h"
#include "ui_guide_view.h"

guide_view::guide_view(QWidget *parent) : QWidget(parent), ui(new Ui_guide_view)
{
    ui->setupUi(this);
    connect(ui->btnRecoveryFromBackup, &QPushButton::clicked, this, &guide_view::clickRecoveryFrombackup);
    connect(ui->btnReturn, &QPushButton::clicked, this, &guide_view::clickReturn);
}

guide_view::~guide_view()
{
    delete ui;
}

void guide_view::clickRecoveryFrombackup()
{
    TavrinWindow *window = GlobalManager::Instance()->getMainDialog();
    window->modeTabs()->clickRightTab();
}

void guide_view::clickReturn()
{
    GlobalManager *global = GlobalManager::Instance();
    const bool attached = !global->getDBHolder()->attachedUdids.empty();
    global->getEventHandler()->switchBottomPage(attached ? TavrinWindow::PAGE_CONNECTED : TavrinWindow::PAGE_CONNECT);
}
