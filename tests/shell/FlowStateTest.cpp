#include <QApplication>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "GlobalManager.h"
#include "PhoneCommunication.h"
#include "QtWaitUntil.h"
#include "TavrinWindow.h"
#include "backup_manage.h"

namespace {

using namespace commom::details;

const char *const NO_BACKUP = "/nonexistent/flow-state-test";
const std::chrono::seconds WATCHDOG_LIMIT(10);

// Each step from the idle controller, the state it leads to, and the status
// that the application object reads from it.
TEST(FlowState, TransitionsMoveOnlyFromTheirOwnStates)
{
    PhoneCommunication *controller = PhoneCommunication::Instance();
    GlobalManager *global = GlobalManager::Instance();
    const struct {
        const char *step;
        std::function<void()> run;
        FlowState state;
        int status;
    } steps[] = {
        {"begin backup", [controller] { controller->beginDeviceBackup(); }, FlowState::BackingUp,
         GlobalManager::APP_BACKING_UP},
        {"leave results", [controller] { controller->leaveResults(); }, FlowState::BackingUp,
         GlobalManager::APP_BACKING_UP},
        {"end backup", [controller] { controller->endDeviceBackup(); }, FlowState::Idle, GlobalManager::APP_IDLE},
        {"scan", [controller] { controller->seek_backup(NO_BACKUP); }, FlowState::Scanning, GlobalManager::APP_IDLE},
        {"end backup", [controller] { controller->endDeviceBackup(); }, FlowState::Scanning, GlobalManager::APP_IDLE},
        {"results", [controller] { controller->showScanResults(); }, FlowState::Results, GlobalManager::APP_IDLE},
        {"leave results", [controller] { controller->leaveResults(); }, FlowState::Idle, GlobalManager::APP_IDLE},
        {"status 1", [global] { global->setAppStatus(GlobalManager::APP_BACKING_UP); }, FlowState::BackingUp,
         GlobalManager::APP_BACKING_UP},
        {"status 0", [global] { global->setAppStatus(GlobalManager::APP_IDLE); }, FlowState::Idle,
         GlobalManager::APP_IDLE},
    };
    ASSERT_EQ(controller->flowState(), FlowState::Idle);
    for (const auto &step : steps) {
        step.run();
        EXPECT_EQ(controller->flowState(), step.state) << step.step;
        EXPECT_EQ(global->getAppStatus(), step.status) << step.step;
    }
}

const char *nameOf(FlowState state)
{
    switch (state) {
    case FlowState::Idle: return "Idle";
    case FlowState::BackingUp: return "BackingUp";
    case FlowState::BackupCancelled: return "BackupCancelled";
    case FlowState::Scanning: return "Scanning";
    case FlowState::Results: return "Results";
    }
    return "?";
}

// The controller with a window for the reports to reach, put into each state
// the way the application gets there.
class WrongState : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(controller, &PhoneCommunication::backup_fail, &window, [this] { ++failureNotices; });
    }
    void TearDown() override { idle(); }

    void idle()
    {
        controller->leaveResults();
        controller->endDeviceBackup();
    }
    void enter(FlowState state)
    {
        idle();
        switch (state) {
        case FlowState::Idle: break;
        case FlowState::BackingUp: controller->beginDeviceBackup(); break;
        case FlowState::BackupCancelled:
            // The watchdog sees no progress after the first.
            controller->beginDeviceBackup();
            controller->setWatchdogInterval(1);
            report(OP_DEVICE_BACKUP, TYPE_PROGRESS, 10);
            controller->setWatchdogInterval(PhoneCommunication::BACKUP_WATCHDOG_MS);
            testsupport::waitUntilProcessingEvents(
                [this] { return controller->flowState() == FlowState::BackupCancelled; }, WATCHDOG_LIMIT);
            break;
        case FlowState::Scanning: controller->seek_backup(NO_BACKUP); break;
        case FlowState::Results:
            controller->seek_backup(NO_BACKUP);
            controller->showScanResults();
            break;
        }
    }
    void report(int operation, int type, double progress)
    {
        controller->despatch_callback_signal_impl(operation, type, progress, "", "");
    }

    PhoneCommunication *const controller = PhoneCommunication::Instance();
    TavrinWindow window;
    int failureNotices = 0;
};

// Every transition, and every report that makes one, asked for in a state
// the table does not give it: refused, and the state stays. A report's
// refusal shows nothing: no watchdog, no failure notice, no results.
TEST_F(WrongState, EveryTransitionIsRefusedOutsideItsOwnStates)
{
    using S = FlowState;
    const struct {
        const char *transition;
        std::function<bool()> accepted;
        std::set<S> from;
    } transitions[] = {
        {"begin backup", [this] { return controller->beginDeviceBackup(); }, {S::Idle}},
        {"end backup", [this] { return controller->endDeviceBackup(); }, {S::BackingUp, S::BackupCancelled}},
        {"scan", [this] { return controller->seek_backup(NO_BACKUP); }, {S::Idle}},
        {"results", [this] { return controller->showScanResults(); }, {S::Scanning}},
        {"leave results", [this] { return controller->leaveResults(); }, {S::Scanning, S::Results}},
        {"backup progress report",
         [this] {
             report(OP_DEVICE_BACKUP, TYPE_PROGRESS, 10);
             return controller->watchdogTimer() > 0;
         },
         {S::BackingUp}},
        {"backup failure report",
         [this] {
             report(OP_DEVICE_BACKUP, TYPE_ERROR, 0);
             return failureNotices > 0;
         },
         {S::BackingUp, S::BackupCancelled}},
        {"scan finished report",
         [this] {
             report(OP_SCAN, TYPE_FINISHED, 100);
             return window.detailFullHeight;
         },
         {S::Scanning}},
    };
    for (const auto &t : transitions) {
        for (S state : {S::Idle, S::BackingUp, S::BackupCancelled, S::Scanning, S::Results}) {
            if (t.from.count(state) != 0)
                continue;
            enter(state);
            ASSERT_EQ(controller->flowState(), state) << nameOf(state);
            const int watchdog = controller->watchdogTimer();
            window.showResults(false);
            failureNotices = 0;
            EXPECT_FALSE(t.accepted()) << t.transition << " from " << nameOf(state);
            EXPECT_EQ(controller->flowState(), state) << t.transition << " from " << nameOf(state);
            EXPECT_EQ(controller->watchdogTimer(), watchdog) << t.transition << " from " << nameOf(state);
        }
    }
}

} // namespace
