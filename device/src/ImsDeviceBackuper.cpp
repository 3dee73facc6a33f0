// The device backuper's run and its set-up steps; the device-link message
// loop is in ImsDeviceLink.cpp, the file transfer in ImsFileTransfer.cpp.
#include "ImsDeviceBackuper.h"

#include "common/FileSystemFacility.h"
#include "ImsBackupSupport.h"
#include "ImsErrata.h"
#include "ImsHandles.h"
#include "ImsUtility.h"
#include "ImsWireFraming.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace quelt {
namespace ims {

using namespace backuper;
using common::FileSystemFacility;
using common::Incident;

namespace {

const char LOCK_PATH[] = "/com.apple.itunes.lock_sync";
// The code of an incident about a file that the device does not have.
const int64_t FILE_NOT_FOUND = -101;
const uint32_t AFC_READ_LIMIT = 65536;
// Exclusive and unlock, both without blocking.
const afc_lock_op_t EXCLUSIVE_LOCK = AFC_LOCK_EX;
const afc_lock_op_t UNLOCK = AFC_LOCK_UN;
// What the backup observes: the sync requests of the phone's user and changes
// of its backup settings.
const unsigned int BACKUP_NOTIFICATIONS = ImsDevice::NOTIFY_SYNC_CANCEL_REQUEST |
                                          ImsDevice::NOTIFY_SYNC_SUSPEND_REQUEST |
                                          ImsDevice::NOTIFY_SYNC_RESUME_REQUEST |
                                          ImsDevice::NOTIFY_BACKUP_DOMAIN_CHANGED;
// The waits of a backup run: lock attempts, ms between them, empty receives.
const uint32_t LOCK_ATTEMPTS = 50;
const uint32_t LOCK_WAIT_MS = 200;
const uint32_t RECEIVE_RETRIES = 30;
// Slices of a pause, so that a cancel ends it soon.
const uint32_t PAUSE_SLICE_MS = 50;
// The protocol versions this side speaks.
double BACKUP_PROTOCOL_VERSIONS[] = {2.0, 2.1};

// An AFC failure on one device file; a missing file keeps a code of its own.
void failOnDeviceFile(Incident &incident, const char *function, uint32_t line, const std::string &devicePath,
                      afc_error_t result)
{
    fail(incident, function, line, "[" + devicePath + "]: " + ImsErrata::translate(ImsErrata::AFC, result),
         result == AFC_E_OBJECT_NOT_FOUND ? FILE_NOT_FOUND : Incident::FAIL_GENERAL);
}

// A path the device names is taken relative to the backup root: it must not
// be absolute, hold a backslash or a ".." component, or name the root itself.
bool isSafeRelativePath(const std::string &path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    bool namesSomething = false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component == "..")
            return false;
        if (!component.empty() && component != ".")
            namesSomething = true;
        start = end + 1;
    }
    return namesSomething;
}

} // namespace

bool ImsDeviceBackuper::isSafeUdid(const std::string &udid)
{
    if (udid.empty() || udid == "." || udid == "..")
        return false;
    for (char c : udid) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

ImsDeviceBackuper::ImsDeviceBackuper(const std::string &udid, const std::string &label, const std::string &root)
    : ImsDeviceBackuper(udid, label, root, Limits{LOCK_ATTEMPTS, LOCK_WAIT_MS, RECEIVE_RETRIES})
{
}

ImsDeviceBackuper::ImsDeviceBackuper(const std::string &udid, const std::string &label, const std::string &root,
                                     const Limits &limits)
    : ImsDevice(udid, label), root(root), messageCallback([](const std::string &) {}),
      overallCallback([](double) {}), receiveFilesCallback([](unsigned int, unsigned int) {}),
      completedCallback([] {}), lockAttempts(limits.lockAttempts), lockWaitMs(limits.lockWaitMs),
      receiveRetries(limits.receiveRetries)
{
}

ImsDeviceBackuper::~ImsDeviceBackuper()
{
    leaveDeviceRegistry();
    Incident ignored;
    reset(ignored);
}

void ImsDeviceBackuper::registerProgressMessageCallback(MessageCallback callback)
{
    if (callback)
        messageCallback = std::move(callback);
}

void ImsDeviceBackuper::registerProgressOverallCallback(OverallCallback callback)
{
    if (callback)
        overallCallback = std::move(callback);
}

void ImsDeviceBackuper::registerProgressReceiveFilesCallback(ReceiveFilesCallback callback)
{
    if (callback)
        receiveFilesCallback = std::move(callback);
}

void ImsDeviceBackuper::registerCompletedCallback(CompletedCallback callback)
{
    if (callback)
        completedCallback = std::move(callback);
}

void ImsDeviceBackuper::pause(uint32_t milliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!isCancelled() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, PAUSE_SLICE_MS)));
}

void ImsDeviceBackuper::logLine(const std::string &line) const
{
    if (log != nullptr)
        log->writeln(line);
}

void ImsDeviceBackuper::logAt(const char *function, uint32_t line, const std::string &message) const
{
    if (log != nullptr)
        log->writeln(SOURCE, function, static_cast<int32_t>(line), message);
}

void ImsDeviceBackuper::logStepResult(const std::string &step, const Incident &incident) const
{
    if (log == nullptr)
        return;
    if (incident.succeeded()) {
        log->writeln(step + " successful!");
        return;
    }
    log->write(step + " fail!\r\n\t");
    log->writeln(incident.toString("; "));
}

bool ImsDeviceBackuper::localPathOf(const std::string &devicePath, std::string &localPath,
                                    const char *function) const
{
    if (!isSafeRelativePath(devicePath)) {
        logAt(function, __LINE__, "--ERROR: refused path[" + devicePath + "] outside the backup folder");
        return false;
    }
    localPath = root + "/" + devicePath;
    return true;
}

void ImsDeviceBackuper::backup(Incident &incident)
{
    incident.reset();
    unwrittenFiles = 0;
    deviceError.clear();
    if (device == nullptr) {
        initDevice(incident);
        messageCallback("Init Device: " + udid);
        if (!incident.succeeded())
            return;
    }
    nativeBackup(incident);
    Incident ignored;
    reset(ignored);
    completedCallback();
}

void ImsDeviceBackuper::removedCallback()
{
    removed = true;
    cancel();
}

void ImsDeviceBackuper::nativeBackup(Incident &incident)
{
    using Step = void (ImsDeviceBackuper::*)(Incident &);
    struct {
        Step step;
        const char *name;
    } const steps[] = {
        {&ImsDeviceBackuper::startMobilebackup2ServiceOnDevice, "Start mobilebackup2 service on device"},
        {&ImsDeviceBackuper::lockItunesForSyncOnDevice, "Lock 'com.apple.itunes.lock_sync' on device"},
        {&ImsDeviceBackuper::determineBackupEncryption, "Determine backup encryption"},
        {&ImsDeviceBackuper::checkBackupPath, "Check local backup path"},
        {&ImsDeviceBackuper::createInfoPListFile, "Create 'info.plist' file"},
        {&ImsDeviceBackuper::sendBackupRequestToDevice, "Send backup request to device"},
    };
    connectToLockdowndService(incident);
    logStepResult("Connect to lockdownd service on device", incident);
    if (!incident.succeeded())
        return;
    setupNotificationsServiceOnDevice(BACKUP_NOTIFICATIONS, incident);
    logStepResult("Setup notifications service on device", incident);
    if (!incident.succeeded())
        return;
    startAfcServiceOnDevice(incident);
    logStepResult("Start AFC service on device", incident);
    if (!incident.succeeded())
        return;
    for (const auto &entry : steps) {
        (this->*entry.step)(incident);
        logStepResult(entry.name, incident);
        if (!incident.succeeded())
            return;
    }

    logLine("Start backup ...");
    processBackupInstructionsFromDevice(incident);
    if (lockFile != 0) {
        releaseSyncLock();
        if (!removed)
            postNotificationToDevice(NP_SYNC_DID_FINISH, incident);
    }
    if (removed)
        fail(incident, __func__, __LINE__, "设备断开");
    else if (isCancelled())
        fail(incident, __func__, __LINE__, "备份取消");
    else if (unwrittenFiles > 0)
        fail(incident, __func__, __LINE__,
             "backup incomplete: [" + std::to_string(unwrittenFiles) + "] files could not be written");
    else if (!deviceError.empty())
        fail(incident, __func__, __LINE__, deviceError);
    else
        return;
    logStepResult("Backup", incident);
}

void ImsDeviceBackuper::releaseSyncLock()
{
    if (afc != nullptr) {
        afc_file_lock(afc, lockFile, UNLOCK);
        afc_file_close(afc, lockFile);
    }
    lockFile = 0;
}

void ImsDeviceBackuper::startMobilebackup2ServiceOnDevice(Incident &incident)
{
    lockdownd_service_descriptor_t started = nullptr;
    lockdownd_error_t result =
        lockdownd_start_service_with_escrow_bag(lockdown, MOBILEBACKUP2_SERVICE_NAME, &started);
    const ServiceDescriptorOwner descriptor(started);
    if (result != LOCKDOWN_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return;
    }
    if (!descriptor || descriptor->port == 0) {
        fail(incident, __func__, __LINE__, "MOBILEBACKUP2服务启动失败");
        return;
    }
    messageCallback(std::string("Started \"") + MOBILEBACKUP2_SERVICE_NAME + "\": port " +
                    std::to_string(descriptor->port) + ", SSL: " + (descriptor->ssl_enabled ? "ENABLE" : "DISABLE"));
    mobilebackup2_error_t backupResult = mobilebackup2_client_new(device, descriptor.get(), &backupClient);
    if (backupResult != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, backupResult);
        return;
    }
    double remoteVersion = 0;
    backupResult = mobilebackup2_version_exchange(backupClient, BACKUP_PROTOCOL_VERSIONS,
                                                  std::size(BACKUP_PROTOCOL_VERSIONS), &remoteVersion);
    if (backupResult != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, backupResult);
        return;
    }
    char version[32];
    std::snprintf(version, sizeof version, "%1.1f", remoteVersion);
    messageCallback(std::string("Negotiated Protocol Version: ") + version);
    incident.reset();
}

void ImsDeviceBackuper::lockItunesForSyncOnDevice(Incident &incident)
{
    Incident postIncident;
    postNotificationToDevice(NP_SYNC_WILL_START, postIncident);
    afc_error_t result = afc_file_open(afc, LOCK_PATH, AFC_FOPEN_RW, &lockFile);
    if (result != AFC_E_SUCCESS) {
        lockFile = 0;
        fail(incident, __func__, __LINE__, ImsErrata::AFC, result);
        return;
    }
    if (lockFile == 0) {
        fail(incident, __func__, __LINE__, std::string("open [") + LOCK_PATH + "] fail");
        return;
    }
    postNotificationToDevice(NP_SYNC_LOCK_REQUEST, postIncident);
    for (uint32_t attempt = 0; attempt < lockAttempts; ++attempt) {
        result = afc_file_lock(afc, lockFile, EXCLUSIVE_LOCK);
        if (result == AFC_E_SUCCESS) {
            postNotificationToDevice(NP_SYNC_DID_START, postIncident);
            incident.reset();
            return;
        }
        if (result != AFC_E_OP_WOULD_BLOCK) {
            afc_file_close(afc, lockFile);
            lockFile = 0;
            fail(incident, __func__, __LINE__, ImsErrata::AFC, result);
            return;
        }
        if (lockWaitMs != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(lockWaitMs));
    }
    afc_file_close(afc, lockFile);
    lockFile = 0;
    fail(incident, __func__, __LINE__,
         std::string("attempting to lock [") + LOCK_PATH + "] " + std::to_string(lockAttempts) + " times, fail");
}

void ImsDeviceBackuper::postNotificationToDevice(const char *notification, Incident &incident)
{
    lockdownd_client_t connected = nullptr;
    lockdownd_error_t result = lockdownd_client_new_with_handshake(device, &connected, label.c_str());
    const LockdowndClientOwner client(connected);
    if (result != LOCKDOWN_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return;
    }
    lockdownd_service_descriptor_t started = nullptr;
    result = lockdownd_start_service(client.get(), NP_SERVICE_NAME, &started);
    const ServiceDescriptorOwner descriptor(started);
    if (result != LOCKDOWN_E_SUCCESS || !descriptor || descriptor->port == 0) {
        if (result != LOCKDOWN_E_SUCCESS)
            fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        else
            fail(incident, __func__, __LINE__, "提醒服务启动失败");
        return;
    }
    np_client_t proxy = nullptr;
    np_error_t npResult = np_client_new(device, descriptor.get(), &proxy);
    if (npResult == NP_E_SUCCESS) {
        npResult = np_post_notification(proxy, notification);
        np_client_free(proxy);
    }
    if (npResult != NP_E_SUCCESS)
        fail(incident, __func__, __LINE__, ImsErrata::NOTIFICATION_PROXY, npResult);
    else
        incident.reset();
}

void ImsDeviceBackuper::determineBackupEncryption(Incident &)
{
    willEncrypt = false;
    plist_t value = nullptr;
    lockdownd_get_value(lockdown, "com.apple.mobile.backup", "WillEncrypt", &value);
    const PlistOwner node(value);
    if (plist_get_node_type(node.get()) == PLIST_BOOLEAN) {
        uint8_t flag = 0;
        plist_get_bool_val(node.get(), &flag);
        willEncrypt = flag != 0;
    }
    messageCallback(std::string("Backup Encryption: ") + (willEncrypt ? "Encrypted" : "Unencrypted"));
}

void ImsDeviceBackuper::checkBackupPath(Incident &incident)
{
    if (root.empty()) {
        fail(incident, __func__, __LINE__, "backup root unspecified");
        return;
    }
    int16_t kind = 0;
    if (!FileSystemFacility::exists(root, FileSystemFacility::FSFLAG_DIRECTORY, kind)) {
        fail(incident, __func__, __LINE__, "backup root[" + root + "] not exist");
        return;
    }
    // The udid names the folder that is removed whole below.
    if (!isSafeUdid(udid)) {
        fail(incident, __func__, __LINE__, "udid[" + udid + "] invalid");
        return;
    }
    FileSystemFacility::makePathNotExists(root + "/" + udid, incident);
    if (incident.succeeded())
        FileSystemFacility::createDirectory(root + "/" + udid, incident);
}

void ImsDeviceBackuper::createInfoPListFile(Incident &incident)
{
    const std::string path = root + "/" + udid + "/Info.plist";
    FileSystemFacility::makePathNotExists(path, incident);
    if (!incident.succeeded())
        return;
    const PlistOwner info(retrieveInfoPlist(incident));
    if (!info)
        return;
    if (plist_write_to_filename(info.get(), path, PLIST_FILE_XML) != PLIST_WRITTEN)
        fail(incident, __func__, __LINE__, "write to Info.plist file fail");
    messageCallback("Create Info.plist file");
}

void ImsDeviceBackuper::addDeviceFile(plist_t dict, const char *key, const std::string &devicePath,
                                      std::string &buffer)
{
    Incident incident;
    const unsigned int size = retrieveFileSizeFromDevice(devicePath, incident);
    if (!incident.succeeded() || size == 0 || size > MAX_DEVICE_FILE_SIZE)
        return;
    std::string own;
    std::string &target = size <= buffer.size() ? buffer : own;
    if (&target == &own)
        own.resize(size);
    const unsigned int read = retrieveFileContentFromDevice(devicePath, &target[0], size, incident);
    if (incident.succeeded())
        plist_dict_set_item(dict, key, plist_new_data(target.data(), read));
}

plist_t ImsDeviceBackuper::retrieveInfoPlist(Incident &incident)
{
    static const char *const ITUNES_FILES[] = {
        "ApertureAlbumPrefs", "IC-Info.sidb",         "IC-Info.sidv", "PhotosFolderAlbums", "PhotosFolderName",
        "PhotosFolderPrefs",  "iPhotoAlbumPrefs", "iTunesApplicationIDs", "iTunesPrefs",  "iTunesPrefs.plist",
    };
    plist_t values = nullptr;
    lockdownd_error_t result = lockdownd_get_value(lockdown, nullptr, nullptr, &values);
    const PlistOwner all(values);
    if (result != LOCKDOWN_E_SUCCESS || plist_get_node_type(values) != PLIST_DICT) {
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return nullptr;
    }
    plist_t info = plist_new_dict();
    auto copyValue = [&](const char *key, const char *deviceKey) {
        plist_t value = plist_dict_get_item(values, deviceKey);
        if (value != nullptr)
            plist_dict_set_item(info, key, plist_copy(value));
    };
    auto setString = [&](const char *key, const std::string &value) {
        plist_dict_set_item(info, key, plist_new_string(value.c_str()));
    };
    copyValue("Build Version", "BuildVersion");
    copyValue("Device Name", "DeviceName");
    copyValue("Display Name", "DeviceName");
    setString("GUID", "---");
    copyValue("ICCID", "IntegratedCircuitCardIdentity");
    copyValue("IMEI", "InternationalMobileEquipmentIdentity");
    plist_dict_set_item(info, "Last Backup Date",
                        plist_new_date(static_cast<int32_t>(std::time(nullptr) - APPLE_EPOCH), 0));
    if (plist_get_node_type(plist_dict_get_item(values, "PhoneNumber")) == PLIST_STRING)
        copyValue("Phone Number", "PhoneNumber");
    copyValue("Product Type", "ProductType");
    copyValue("Product Version", "ProductVersion");
    copyValue("Serial Number", "SerialNumber");
    setString("Target Identifier", udid);
    setString("Target Type", "Device");
    setString("Unique Identifier", string_toupper(udid));

    std::string buffer(wire::CHUNK, '\0');
    addDeviceFile(info, "iBooks Data 2", "/Books/iBooksData2.plist", buffer);
    plist_t files = plist_new_dict();
    for (const char *name : ITUNES_FILES)
        addDeviceFile(files, name, std::string("/iTunes_Control/iTunes/") + name, buffer);
    plist_dict_set_item(info, "iTunes Files", files);
    plist_t settings = nullptr;
    lockdownd_get_value(lockdown, "com.apple.iTunes", nullptr, &settings);
    if (plist_get_node_type(settings) != PLIST_DICT) {
        plist_free(settings);
        settings = plist_new_dict();
    }
    plist_dict_set_item(info, "iTunes Settings", settings);
    setString("iTunes Version", "10.0.1");
    incident.reset();
    return info;
}

unsigned int ImsDeviceBackuper::retrieveFileSizeFromDevice(const std::string &devicePath, Incident &incident)
{
    if (afc == nullptr) {
        fail(incident, __func__, __LINE__, "AFC Client not created!");
        return 0;
    }
    char **list = nullptr;
    afc_error_t result = afc_get_file_info(afc, devicePath.c_str(), &list);
    if (result != AFC_E_SUCCESS) {
        afc_dictionary_free(list);
        failOnDeviceFile(incident, __func__, __LINE__, devicePath, result);
        return 0;
    }
    if (list == nullptr) {
        fail(incident, __func__, __LINE__, "retrieve file info fail");
        return 0;
    }
    unsigned long long size = 0;
    // A list with an odd count ends at its last complete pair.
    for (size_t i = 0; list[i] != nullptr && list[i + 1] != nullptr; i += 2) {
        if (std::strcmp(list[i], "st_size") == 0)
            size = std::strtoull(list[i + 1], nullptr, 10);
    }
    afc_dictionary_free(list);
    incident.reset();
    return size > UINT32_MAX ? UINT32_MAX : static_cast<unsigned int>(size);
}

unsigned int ImsDeviceBackuper::retrieveFileContentFromDevice(const std::string &devicePath, char *buffer,
                                                              unsigned int size, Incident &incident)
{
    if (afc == nullptr) {
        fail(incident, __func__, __LINE__, "AFC Client not created!");
        return 0;
    }
    uint64_t handle = 0;
    afc_error_t result = afc_file_open(afc, devicePath.c_str(), AFC_FOPEN_RDONLY, &handle);
    if (result != AFC_E_SUCCESS) {
        failOnDeviceFile(incident, __func__, __LINE__, devicePath, result);
        return 0;
    }
    if (handle == 0) {
        fail(incident, __func__, __LINE__, "open file[" + devicePath + "] info fail");
        return 0;
    }
    incident.reset();
    unsigned int done = 0;
    while (done < size) {
        uint32_t count = 0;
        result = afc_file_read(afc, handle, buffer + done, std::min(size - done, AFC_READ_LIMIT), &count);
        if (result != AFC_E_SUCCESS) {
            fail(incident, __func__, __LINE__, ImsErrata::AFC, result);
            break;
        }
        if (count == 0)
            break;
        done += count;
    }
    afc_file_close(afc, handle);
    if (done < size && incident.succeeded())
        fail(incident, __func__, __LINE__,
             "read[" + devicePath + "] content incomplete! fileSize[" + std::to_string(size) + "], actually read[" +
                 std::to_string(done) + "]");
    return done;
}

void ImsDeviceBackuper::sendBackupRequestToDevice(Incident &incident)
{
    const PlistOwner options(plist_new_dict());
    plist_dict_set_item(options.get(), "ForceFullBackup", plist_new_bool(1));
    mobilebackup2_error_t result =
        mobilebackup2_send_request(backupClient, "Backup", udid.c_str(), udid.c_str(), options.get());
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, result);
        return;
    }
    lockdownd_client_free(lockdown);
    lockdown = nullptr;
    incident.reset();
}

void ImsDeviceBackuper::reset(Incident &incident)
{
    incident.reset();
    if (lockFile != 0) {
        releaseSyncLock();
        if (!removed) {
            Incident postIncident;
            postNotificationToDevice(NP_SYNC_DID_FINISH, postIncident);
        }
    }
    if (backupClient != nullptr) {
        mobilebackup2_error_t result = mobilebackup2_client_free(backupClient);
        if (result != MOBILEBACKUP2_E_SUCCESS)
            fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, result);
        backupClient = nullptr;
    }
    Incident baseIncident;
    ImsDevice::reset(baseIncident);
    if (incident.succeeded() && !baseIncident.succeeded())
        incident = baseIncident;
    willEncrypt = false;
    removed = false;
}

} // namespace ims
} // namespace quelt
