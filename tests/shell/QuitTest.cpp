#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "EventHandler.h"
#include "GlobalManager.h"
#include "MsgDialogAnswer.h"
#include "TavrinWindow.h"

namespace {

const int STILL_RUNNING = 7;
const int HUNG = 8;
const int SAFETY_MS = 10000;

TEST(Quit, AsksWhileResultsAreShownOrABackupRunsAndQuitsOnOk)
{
    const QString results = "你确认要关闭软件吗？现在关闭，扫描结果将不会保存";
    const QString backup = "确认关闭软件？现在关闭，备份将终止！";
    const struct {
        int page;
        int status;
        MsgDialogAnswer::Button answer;
        QString question;
        bool quits;
    } cases[] = {
        {TavrinWindow::PAGE_CONNECT, GlobalManager::APP_IDLE, MsgDialogAnswer::CANCEL, QString(), true},
        {TavrinWindow::PAGE_RESULTS, GlobalManager::APP_BACKING_UP, MsgDialogAnswer::CANCEL, results, false},
        {TavrinWindow::PAGE_RESULTS, GlobalManager::APP_IDLE, MsgDialogAnswer::OK, results, true},
        {TavrinWindow::PAGE_CONNECTED, GlobalManager::APP_BACKING_UP, MsgDialogAnswer::CLOSE, backup, false},
        {TavrinWindow::PAGE_CONNECTED, GlobalManager::APP_BACKING_UP, MsgDialogAnswer::OK, backup, true},
    };
    GlobalManager *global = GlobalManager::Instance();
    for (const auto &c : cases) {
        TavrinWindow window;
        window.show();
        window.changePage(c.page);
        global->setAppStatus(c.status);
        MsgDialogAnswer answer(c.answer);
        // After the action the loop ends with STILL_RUNNING unless the action
        // quit it; the timers die with the window, never reaching the next case.
        QTimer::singleShot(0, &window, [global, &window] {
            global->getEventHandler()->quitApplication();
            QTimer::singleShot(0, &window, [] { QCoreApplication::exit(STILL_RUNNING); });
        });
        QTimer::singleShot(SAFETY_MS, &window, [] { QCoreApplication::exit(HUNG); });
        const int code = QApplication::exec();
        EXPECT_EQ(code, c.quits ? 0 : STILL_RUNNING) << c.page << " " << c.status;
        EXPECT_EQ(answer.answered() ? answer.text() : QString(), c.question) << c.page << " " << c.status;
        if (answer.answered()) {
            EXPECT_EQ(answer.title(), "Quelt苹果Loomfix");
        }
    }
    global->setAppStatus(GlobalManager::APP_IDLE);
}

} // namespace
