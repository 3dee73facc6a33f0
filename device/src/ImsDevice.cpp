#include "ImsDevice.h"

#include "ImsErrata.h"
#include "ImsHandles.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace quelt {
namespace ims {

using common::Incident;

namespace {

const char SOURCE[] = "src/ImsDevice";

// Notification names by bit: the same bits serve as observation mask and as
// received flags.
const char *const NOTIFICATION_NAMES[] = {
    NP_SYNC_CANCEL_REQUEST, NP_SYNC_SUSPEND_REQUEST, NP_SYNC_RESUME_REQUEST, NP_PHONE_NUMBER_CHANGED,
    NP_DEVICE_NAME_CHANGED, NP_TIMEZONE_CHANGED,     NP_TRUSTED_HOST_ATTACHED, NP_HOST_DETACHED,
    NP_HOST_ATTACHED,       NP_REGISTRATION_FAILED,  NP_ACTIVATION_STATE,     NP_BRICK_STATE,
    NP_DISK_USAGE_CHANGED,  NP_DS_DOMAIN_CHANGED,    NP_BACKUP_DOMAIN_CHANGED, NP_APP_INSTALLED,
    NP_APP_UNINSTALLED,     NP_DEV_IMAGE_MOUNTED,    NP_ATTEMPTACTIVATION,    NP_ITDBPREP_DID_END,
    NP_LANGUAGE_CHANGED,    NP_ADDRESS_BOOK_PREF_CHANGED,
};
const uint32_t NOTIFICATION_COUNT = sizeof NOTIFICATION_NAMES / sizeof NOTIFICATION_NAMES[0];

// The registries are reached from the device library's event thread, which
// runs until the process ends: they are made once and never destroyed.
struct DevicePlumbing {
    std::mutex devicesMutex;
    std::map<std::string, ImsDevice *> devices;
    std::mutex callbacksMutex;
    std::vector<std::pair<ImsDevice::DeviceEventCallback, void *>> callbacks;
};

DevicePlumbing &plumbing()
{
    static DevicePlumbing *instance = new DevicePlumbing;
    return *instance;
}

void fail(Incident &incident, const char *function, uint32_t line, const std::string &message)
{
    incident.set(Incident::FAIL_GENERAL, message, SOURCE, function, line);
}

void fail(Incident &incident, const char *function, uint32_t line, ImsErrata::Category category, int code)
{
    fail(incident, function, line, ImsErrata::translate(category, code));
}

// Converts the value of one key to text; the function name is part of the
// failure report.
void extractAttributeFromDict(plist_t dict, const std::string &key, std::map<std::string, std::string> &values,
                              Incident &incident)
{
    plist_t item = plist_dict_get_item(dict, key.c_str());
    plist_type type = plist_get_node_type(item);
    switch (type) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(item, &value);
        values[key] = value ? "1" : "0";
        return;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(item, &value);
        values[key] = std::to_string(value);
        return;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(item, &value);
        values[key] = std::to_string(value);
        return;
    }
    case PLIST_STRING: {
        char *value = nullptr;
        plist_get_string_val(item, &value);
        values[key] = value ? value : "";
        free(value);
        return;
    }
    default:
        fail(incident, __func__, __LINE__,
             key + ": type[" + std::to_string(static_cast<int>(type)) + "] not supported!");
    }
}

} // namespace

ImsDevice::ImsDevice(const std::string &udid, const std::string &label) : udid(udid), label(label)
{
    std::lock_guard<std::mutex> lock(plumbing().devicesMutex);
    plumbing().devices.emplace(udid, this);
}

ImsDevice::~ImsDevice()
{
    if (notificationProxy != nullptr)
        np_set_notify_callback(notificationProxy, notifyCallback, nullptr);
    leaveDeviceRegistry();
    Incident ignored;
    reset(ignored);
}

void ImsDevice::leaveDeviceRegistry()
{
    std::lock_guard<std::mutex> lock(plumbing().devicesMutex);
    auto found = plumbing().devices.find(udid);
    if (found != plumbing().devices.end() && found->second == this)
        plumbing().devices.erase(found);
}

void ImsDevice::staticInitializer()
{
    idevice_event_subscribe(deviceEventCallback, nullptr);
}

void ImsDevice::registerDeviceEventCallback(DeviceEventCallback callback, void *key)
{
    if (!callback)
        return;
    std::lock_guard<std::mutex> lock(plumbing().callbacksMutex);
    plumbing().callbacks.emplace_back(std::move(callback), key);
}

void ImsDevice::clearDeviceEventCallbacks()
{
    std::lock_guard<std::mutex> lock(plumbing().callbacksMutex);
    plumbing().callbacks.clear();
}

void ImsDevice::deviceEventCallback(const idevice_event_t *event, void *)
{
    if (event == nullptr)
        return;
    const std::string udid = event->udid != nullptr ? event->udid : "";
    if (event->event == IDEVICE_DEVICE_REMOVE && event->udid != nullptr) {
        // Held while the object is told, so that its destructor waits for it.
        std::lock_guard<std::mutex> lock(plumbing().devicesMutex);
        auto found = plumbing().devices.find(udid);
        if (found != plumbing().devices.end())
            found->second->removedCallback();
    }
    decltype(plumbing().callbacks) callbacks;
    {
        std::lock_guard<std::mutex> lock(plumbing().callbacksMutex);
        callbacks = plumbing().callbacks;
    }
    for (auto &entry : callbacks)
        entry.first(event->event, udid, event->conn_type, entry.second);
}

std::set<std::string> ImsDevice::listDevices(Incident &incident)
{
    incident.reset();
    std::set<std::string> udids;
    char **list = nullptr;
    int count = 0;
    idevice_error_t result = idevice_get_device_list(&list, &count);
    if (result == IDEVICE_E_NO_DEVICE)
        return udids;
    if (result != IDEVICE_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::IDEVICE, result);
        return udids;
    }
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
        udids.insert(list[i]);
    idevice_device_list_free(list);
    return udids;
}

std::map<std::string, std::string> ImsDevice::listDeviceInfo(const std::string &udid, Incident &incident)
{
    static const std::vector<std::string> KEYS = {"DeviceName", "TrustedHostAttached"};

    idevice_t opened = nullptr;
    idevice_error_t deviceResult = idevice_new(&opened, udid.c_str());
    DeviceOwner device(opened);
    if (deviceResult != IDEVICE_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::IDEVICE, deviceResult);
        return {};
    }
    lockdownd_client_t connected = nullptr;
    lockdownd_error_t result = lockdownd_client_new_with_handshake(device.get(), &connected, "list_device");
    LockdowndClientOwner client(connected);
    if (result != LOCKDOWN_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return {};
    }
    plist_t values = nullptr;
    result = lockdownd_get_value(client.get(), nullptr, nullptr, &values);
    const PlistOwner all(values);
    client.reset();
    device.reset();
    if (result != LOCKDOWN_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return {};
    }
    std::map<std::string, std::string> texts;
    for (const std::string &key : KEYS) {
        if (!incident.succeeded())
            break;
        extractAttributeFromDict(all.get(), key, texts, incident);
    }
    return texts;
}

void ImsDevice::initDevice(Incident &incident)
{
    idevice_error_t result = idevice_new(&device, udid.c_str());
    if (result != IDEVICE_E_SUCCESS)
        fail(incident, __func__, __LINE__, ImsErrata::IDEVICE, result);
}

void ImsDevice::connectToLockdowndService(Incident &incident)
{
    lockdownd_error_t result = lockdownd_client_new_with_handshake(device, &lockdown, label.c_str());
    if (result != LOCKDOWN_E_SUCCESS)
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
}

ServiceDescriptorOwner ImsDevice::startService(const char *service, const char *noPortText, const char *function,
                                               Incident &incident)
{
    lockdownd_service_descriptor_t started = nullptr;
    lockdownd_error_t result = lockdownd_start_service(lockdown, service, &started);
    ServiceDescriptorOwner descriptor(started);
    if (result != LOCKDOWN_E_SUCCESS)
        fail(incident, function, __LINE__, ImsErrata::LOCKDOWND, result);
    else if (!descriptor || descriptor->port == 0)
        fail(incident, function, __LINE__, noPortText);
    else
        return descriptor;
    return nullptr;
}

void ImsDevice::setupNotificationsServiceOnDevice(unsigned int mask, Incident &incident)
{
    const ServiceDescriptorOwner descriptor = startService(NP_SERVICE_NAME, "提醒服务启动失败", __func__, incident);
    if (!descriptor)
        return;
    np_error_t result = np_client_new(device, descriptor.get(), &notificationProxy);
    if (result == NP_E_SUCCESS)
        result = np_set_notify_callback(notificationProxy, notifyCallback, this);
    if (result == NP_E_SUCCESS) {
        std::vector<const char *> names;
        for (uint32_t bit = 0; bit < NOTIFICATION_COUNT; ++bit) {
            if (mask & (1u << bit))
                names.push_back(NOTIFICATION_NAMES[bit]);
        }
        names.push_back(nullptr);
        result = np_observe_notifications(notificationProxy, names.data());
    }
    if (result != NP_E_SUCCESS)
        fail(incident, __func__, __LINE__, ImsErrata::NOTIFICATION_PROXY, result);
    else
        incident.reset();
}

void ImsDevice::startAfcServiceOnDevice(Incident &incident)
{
    const ServiceDescriptorOwner descriptor = startService(AFC_SERVICE_NAME, "AFC服务启动失败", __func__, incident);
    if (!descriptor)
        return;
    afc_error_t result = afc_client_new(device, descriptor.get(), &afc);
    if (result != AFC_E_SUCCESS)
        fail(incident, __func__, __LINE__, ImsErrata::AFC, result);
    else
        incident.reset();
}

void ImsDevice::reset(Incident &incident)
{
    incident.reset();
    if (afc != nullptr) {
        afc_error_t result = afc_client_free(afc);
        if (result != AFC_E_SUCCESS && incident.succeeded())
            fail(incident, __func__, __LINE__, ImsErrata::AFC, result);
        afc = nullptr;
    }
    if (notificationProxy != nullptr) {
        np_error_t result = np_client_free(notificationProxy);
        if (result != NP_E_SUCCESS)
            fail(incident, __func__, __LINE__, ImsErrata::NOTIFICATION_PROXY, result);
        notificationProxy = nullptr;
    }
    if (lockdown != nullptr) {
        lockdownd_error_t result = lockdownd_client_free(lockdown);
        if (result != LOCKDOWN_E_SUCCESS && incident.succeeded())
            fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        lockdown = nullptr;
    }
    if (device != nullptr) {
        idevice_error_t result = idevice_free(device);
        if (result != IDEVICE_E_SUCCESS && incident.succeeded())
            fail(incident, __func__, __LINE__, ImsErrata::IDEVICE, result);
        device = nullptr;
    }
    receivedNotifications = 0;
    cancelled = false;
}

void ImsDevice::notifyCallback(const char *notification, void *object)
{
    if (object == nullptr || notification == nullptr)
        return;
    auto *self = static_cast<ImsDevice *>(object);
    for (uint32_t bit = 0; bit < NOTIFICATION_COUNT; ++bit) {
        if (std::strcmp(notification, NOTIFICATION_NAMES[bit]) != 0)
            continue;
        self->receivedNotifications |= 1u << bit;
        if ((1u << bit) == NOTIFY_SYNC_CANCEL_REQUEST)
            self->cancelled = true;
        return;
    }
}

} // namespace ims
} // namespace quelt
