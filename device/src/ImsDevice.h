#ifndef QUELT_IMS_IMSDEVICE_H
#define QUELT_IMS_IMSDEVICE_H

#include "ImsHandles.h"
#include "common/Incident.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/notification_proxy.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace quelt {
namespace ims {

// Base of every object working with one connected device: owns the device
// handle and the lockdownd, notification-proxy and AFC clients, opened step by
// step and released by reset. Also holds the process-wide device plumbing:
// the attach/detach subscription, the registry from udid to the object
// working with that device, and the application's device-event callbacks.
class ImsDevice {
public:
    // (event, udid, connection type, key): event IDEVICE_DEVICE_ADD or
    // IDEVICE_DEVICE_REMOVE.
    using DeviceEventCallback = std::function<void(int, const std::string &, int, void *)>;

    // Enters the object into the device registry unless its udid already has one.
    ImsDevice(const std::string &udid, const std::string &label);
    virtual ~ImsDevice();
    ImsDevice(const ImsDevice &) = delete;
    ImsDevice &operator=(const ImsDevice &) = delete;

    // Called on the device library's event thread when this object's device
    // is detached, with the registry locked: it must only set flags.
    virtual void removedCallback() = 0;

    static void staticInitializer();
    static void registerDeviceEventCallback(DeviceEventCallback callback, void *key);
    static void clearDeviceEventCallbacks();
    static std::set<std::string> listDevices(common::Incident &incident);
    // "DeviceName" and "TrustedHostAttached" of one device, as text.
    static std::map<std::string, std::string> listDeviceInfo(const std::string &udid, common::Incident &incident);

    void initDevice(common::Incident &incident);
    void connectToLockdowndService(common::Incident &incident);
    // Bits of the notification mask and of the received flags, one per name
    // of the device library's notifications (the table in ImsDevice.cpp).
    static constexpr uint32_t NOTIFY_SYNC_CANCEL_REQUEST = 1u << 0;
    static constexpr uint32_t NOTIFY_SYNC_SUSPEND_REQUEST = 1u << 1;
    static constexpr uint32_t NOTIFY_SYNC_RESUME_REQUEST = 1u << 2;
    static constexpr uint32_t NOTIFY_BACKUP_DOMAIN_CHANGED = 1u << 14;

    // Observes the notifications whose bits are set in the mask.
    void setupNotificationsServiceOnDevice(unsigned int mask, common::Incident &incident);
    void startAfcServiceOnDevice(common::Incident &incident);
    // Releases AFC, notification proxy, lockdownd and device, in this order,
    // and clears the notification and cancelled flags.
    void reset(common::Incident &incident);
    void cancel() { cancelled = true; }
    bool isCancelled() const { return cancelled; }

    static void notifyCallback(const char *notification, void *object);

protected:
    // Leaves the device registry. The destructor of a derived class calls it
    // first, so that no detach reaches an object that is half destroyed.
    void leaveDeviceRegistry();
    uint32_t receivedNotificationFlags() const { return receivedNotifications; }

    const std::string udid;
    const std::string label;
    idevice_t device = nullptr;
    lockdownd_client_t lockdown = nullptr;
    np_client_t notificationProxy = nullptr;
    afc_client_t afc = nullptr;

private:
    static void deviceEventCallback(const idevice_event_t *event, void *userData);
    // Starts a service and checks that it has a port; null on a failure.
    ServiceDescriptorOwner startService(const char *service, const char *noPortText, const char *function,
                                        common::Incident &incident);

    std::atomic<uint32_t> receivedNotifications{0};
    std::atomic<bool> cancelled{false};
};

} // namespace ims
} // namespace quelt

#endif
