#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "EventHandler.h"
#include "GlobalManager.h"
#include "MsgDialogAnswer.h"
#include "PhoneCommunication.h"
#include "TavrinWindow.h"

namespace {

const int STILL_RUNNING = 7;
const int HUNG = 8;
const int SAFETY_MS = 10000;

// Takes the idle controller into state through the transitions that lead there.
void enter(PhoneCommunication &controller, FlowState state)
{
    switch (state) {
    case FlowState::BackingUp: controller.beginDeviceBackup(); break;
    case FlowState::Scanning: controller.seek_backup("/nonexistent/quit-test"); break;
    case FlowState::Results:
        controller.seek_backup("/nonexistent/quit-test");
        controller.showScanResults();
        break;
    default: break;
    }
    ASSERT_EQ(controller.flowState(), state);
}

TEST(Quit, AsksWhileResultsAreShownOrABackupRunsAndQuitsOnOk)
{
    const QString results = "你确认要关闭软件吗？现在关闭，扫描结果将不会保存";
    const QString backup = "确认关闭软件？现在关闭，备份将终止！";
    const struct {
        int page;
        FlowState state;
        MsgDialogAnswer::Button answer;
        QString question;
        bool quits;
    } cases[] = {
        {TavrinWindow::PAGE_CONNECT, FlowState::Idle, MsgDialogAnswer::CANCEL, QString(), true},
        {TavrinWindow::PAGE_RESULTS, FlowState::Scanning, MsgDialogAnswer::CANCEL, results, false},
        {TavrinWindow::PAGE_RESULTS, FlowState::Results, MsgDialogAnswer::OK, results, true},
        {TavrinWindow::PAGE_CONNECTED, FlowState::BackingUp, MsgDialogAnswer::CLOSE, backup, false},
        {TavrinWindow::PAGE_CONNECTED, FlowState::BackingUp, MsgDialogAnswer::OK, backup, true},
    };
    GlobalManager *global = GlobalManager::Instance();
    PhoneCommunication *controller = PhoneCommunication::Instance();
    for (const auto &c : cases) {
        TavrinWindow window;
        window.show();
        window.changePage(c.page);
        enter(*controller, c.state);
        MsgDialogAnswer answer(c.answer);
        // After the action the loop ends with STILL_RUNNING unless the action
        // quit it; the timers die with the window, never reaching the next case.
        QTimer::singleShot(0, &window, [global, &window] {
            global->getEventHandler()->quitApplication();
            QTimer::singleShot(0, &window, [] { QCoreApplication::exit(STILL_RUNNING); });
        });
        QTimer::singleShot(SAFETY_MS, &window, [] { QCoreApplication::exit(HUNG); });
        const int code = QApplication::exec();
        const int state = int(c.state);
        EXPECT_EQ(code, c.quits ? 0 : STILL_RUNNING) << c.page << " " << state;
        EXPECT_EQ(answer.answered() ? answer.text() : QString(), c.question) << c.page << " " << state;
        if (answer.answered()) {
            EXPECT_EQ(answer.title(), "Quelt苹果Loomfix");
        }
        controller->leaveResults();
        controller->endDeviceBackup();
    }
}

} // namespace
