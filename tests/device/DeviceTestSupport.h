#ifndef LOOMFIX_TESTS_DEVICE_DEVICETESTSUPPORT_H
#define LOOMFIX_TESTS_DEVICE_DEVICETESTSUPPORT_H

#include "FakePhone.h"
#include "ImsDevice.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devicetest {

const std::chrono::seconds WAIT(10);
const char UDID_A[] = "00008020-000A11110000001E";
const char UDID_B[] = "1111111111111111111111111111111111111111";

// Lines appended by the device library's threads, in arrival order.
class EventLog {
public:
    void add(const std::string &line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        grown.notify_all();
    }
    bool waitForSize(size_t size)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return grown.wait_for(lock, WAIT, [&] { return lines.size() >= size; });
    }
    std::vector<std::string> get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    std::condition_variable grown;
    std::vector<std::string> lines;
};

// A device object that writes its removal into a log and shows its handles.
class TestDevice : public quelt::ims::ImsDevice {
public:
    TestDevice(const std::string &udid, std::shared_ptr<EventLog> log = nullptr, const std::string &name = "device")
        : ImsDevice(udid, "test"), log(std::move(log)), name(name)
    {
    }
    ~TestDevice() override { leaveDeviceRegistry(); }

    void removedCallback() override
    {
        if (log)
            log->add("removed " + name);
    }
    uint32_t flags() const { return receivedNotificationFlags(); }
    idevice_t deviceHandle() const { return device; }
    lockdownd_client_t lockdownClient() const { return lockdown; }
    np_client_t proxyClient() const { return notificationProxy; }
    afc_client_t afcClient() const { return afc; }

private:
    std::shared_ptr<EventLog> log;
    const std::string name;
};

// An attached fake phone and a device object for it.
class AttachedPhone : public ::testing::Test {
protected:
    void SetUp() override { phone.attach(); }
    // Opens the device and its lockdownd client.
    void connect()
    {
        device.initDevice(incident);
        device.connectToLockdowndService(incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    }

    testsupport::FakePhone phone{UDID_A};
    TestDevice device{UDID_A};
    quelt::common::Incident incident;
};

// Subscribes to device events once per process. The caller has made a
// FakePhone before, so that the library reaches the fake usbmuxd.
inline void subscribeToDeviceEvents()
{
    static std::once_flag once;
    std::call_once(once, [] { quelt::ims::ImsDevice::staticInitializer(); });
    ASSERT_TRUE(testsupport::FakePhone::waitForListener(WAIT));
}

// For a flag that the library's threads set and no condition announces.
inline bool eventually(const std::function<bool()> &condition)
{
    return testsupport::waitUntil(condition, WAIT);
}

} // namespace devicetest

#endif
