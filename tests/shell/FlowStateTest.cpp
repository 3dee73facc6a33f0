#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

#include "GlobalManager.h"
#include "PhoneCommunication.h"

namespace {

const char *const NO_BACKUP = "/nonexistent/flow-state-test";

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

} // namespace
