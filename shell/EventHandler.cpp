#include "EventHandler.h"

#include <QApplication>
#include <QMessageBox>

#include "GlobalManager.h"
#include "MsgDialog.h"
#include "PhoneCommunication.h"
#include "TavrinWindow.h"

namespace {

// A modal question over the main window; true when answered with OK.
bool confirm(const QString &text)
{
    auto *question = new MsgDialog(GlobalManager::Instance()->getMainDialog());
    question->Init(false);
    question->setModal(true);
    question->setDlgInfo(QObject::tr("Quelt苹果Loomfix"), text);
    question->show();
    return question->exec() == QDialog::Accepted;
}

} // namespace

void EventHandler::quitApplication()
{
    GlobalManager *global = GlobalManager::Instance();
    bool quit = true;
    if (global->getMainDialog()->getCurrentBottomPage() == TavrinWindow::PAGE_RESULTS)
        quit = confirm(QObject::tr("你确认要关闭软件吗？现在关闭，扫描结果将不会保存"));
    else if (global->getAppStatus() == GlobalManager::APP_BACKING_UP)
        quit = confirm(QObject::tr("确认关闭软件？现在关闭，备份将终止！"));
    if (!quit)
        return;
    PhoneCommunication::Instance()->UnInit();
    QCoreApplication::quit();
}

void EventHandler::switchBottomPage(int page)
{
    GlobalManager::Instance()->getMainDialog()->changePage(page);
}

void EventHandler::resolve()
{
    switchBottomPage(TavrinWindow::PAGE_GUIDE);
}

void EventHandler::reConnect() {}

void EventHandler::startScan() {}

void EventHandler::selectHandle() {}

void EventHandler::recoveryByPhone() {}

void EventHandler::connectCustomer()
{
    GlobalManager::Instance()->getHttpHelper().openQQ();
}

void EventHandler::hotLine() {}

void EventHandler::freshHandle() {}

void EventHandler::insertDB()
{
    QMessageBox::about(nullptr, "title", "insertDB");
}

void EventHandler::downloadItunes()
{
    QMessageBox::about(nullptr, "title", "downloadItunes");
}
