#include "ImsDeviceBackuper.h"

#include "CommonFacility.h"
#include "FileSystemFacility.h"
#include "ImsErrata.h"
#include "ImsUtility.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace quelt {
namespace ims {

using common::CommonFacility;
using common::FileSystemFacility;
using common::Incident;

namespace {

const char SOURCE[] = "src/ImsDeviceBackuper";
const char BACKUP_SERVICE[] = "com.apple.mobilebackup2";
const char LOCK_PATH[] = "/com.apple.itunes.lock_sync";
const char SYNC_DID_FINISH[] = "com.apple.itunes-mobdev.syncDidFinish";
const int64_t FILE_NOT_FOUND = -101;
const uint32_t CHUNK = 32768;
const uint32_t NAME_LIMIT = 1024;
const uint32_t AFC_READ_LIMIT = 65536;
const uint32_t EXCLUSIVE_LOCK = 2 | 4; // exclusive, without blocking
const uint32_t UNLOCK = 8 | 4;         // unlock, without blocking
const int LOCK_WOULD_BLOCK = 19;
const int AFC_NOT_FOUND = 8;
// Apple times count from 2001-01-01 00:00:00 UTC.
const int64_t APPLE_EPOCH = 978307200;

// Block codes of the file transfer.
const uint8_t CODE_SUCCESS = 0x00;
const uint8_t CODE_ERROR_LOCAL = 0x06;
const uint8_t CODE_ERROR_REMOTE = 0x0B;
const uint8_t CODE_FILE_DATA = 0x0C;

void fail(Incident &incident, const char *function, uint32_t line, const std::string &message,
          int64_t code = Incident::FAIL_GENERAL)
{
    incident.set(code, message, SOURCE, function, line);
}

void fail(Incident &incident, const char *function, uint32_t line, ImsErrata::Category category, int code)
{
    fail(incident, function, line, ImsErrata::translate(category, code));
}

// An AFC failure on one device file; a missing file keeps a code of its own.
void failOnDeviceFile(Incident &incident, const char *function, uint32_t line, const std::string &devicePath,
                      afc_error_t result)
{
    fail(incident, function, line, "[" + devicePath + "]: " + ImsErrata::translate(ImsErrata::AFC, result),
         result == AFC_NOT_FOUND ? FILE_NOT_FOUND : Incident::FAIL_GENERAL);
}

std::string mb2Text(int code)
{
    return ImsErrata::translate(ImsErrata::MOBILEBACKUP2, code);
}

struct PlistHolder {
    plist_t node;
    explicit PlistHolder(plist_t node) : node(node) {}
    ~PlistHolder() { plist_free(node); }
    PlistHolder(const PlistHolder &) = delete;
    PlistHolder &operator=(const PlistHolder &) = delete;
};

plist_t arrayItem(plist_t message, uint32_t index)
{
    if (plist_get_node_type(message) != PLIST_ARRAY || index >= plist_array_get_size(message))
        return nullptr;
    return plist_array_get_item(message, index);
}

bool stringOf(plist_t node, std::string &text)
{
    if (plist_get_node_type(node) != PLIST_STRING)
        return false;
    char *value = nullptr;
    plist_get_string_val(node, &value);
    text = value != nullptr ? value : "";
    free(value);
    return true;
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

// Sends the whole buffer; false and the incident filled on a library error
// or a short send.
bool sendRaw(mobilebackup2_client_t client, const void *data, uint32_t length, const char *shortText,
             const char *function, uint32_t line, Incident &incident)
{
    uint32_t sent = 0;
    mobilebackup2_error_t result = mobilebackup2_send_raw(client, static_cast<const char *>(data), length, &sent);
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, function, line, mb2Text(result));
        return false;
    }
    if (sent < length) {
        fail(incident, function, line, shortText);
        return false;
    }
    return true;
}

std::string header(uint32_t length, uint8_t code)
{
    uint32_t bigEndian = CommonFacility::hToBe32(length);
    std::string bytes(reinterpret_cast<const char *>(&bigEndian), 4);
    bytes += static_cast<char>(code);
    return bytes;
}

void postSendingFileToDevice(mobilebackup2_client_t client, const std::string &devicePath, int errorNumber,
                             plist_t *errors, common::Logger *log, Incident &incident)
{
    const char *function = "postSendingFileToDevice";
    if (errorNumber == 0) {
        const std::string trailer = header(1, CODE_SUCCESS);
        uint32_t sent = 0;
        mobilebackup2_error_t result = mobilebackup2_send_raw(client, trailer.data(), 5, &sent);
        if (log != nullptr && result != MOBILEBACKUP2_E_SUCCESS)
            log->writeln(SOURCE, function, __LINE__,
                         "--ERROR: PostSendingFileToDevice send length & code: " + mb2Text(result));
        else if (log != nullptr && sent != 5)
            log->writeln(SOURCE, function, __LINE__,
                         "--ERROR: PostSendingFileToDevice send length & code: sentBytes[" + std::to_string(sent) +
                             "] != 5");
        incident.reset();
        return;
    }
    const std::string fullText = std::strerror(errorNumber);
    const std::string text = fullText.substr(0, 250);
    if (*errors == nullptr)
        *errors = plist_new_dict();
    const int64_t code = errorNumber == ENOENT ? -6 : errorNumber == EEXIST ? -7 : -errorNumber;
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "DLFileErrorString", plist_new_string(fullText.c_str()));
    plist_dict_set_item(record, "DLFileErrorCode", plist_new_uint(static_cast<uint64_t>(code)));
    plist_dict_set_item(*errors, devicePath.c_str(), record);

    const std::string trailer = header(static_cast<uint32_t>(text.size() + 1), CODE_ERROR_LOCAL) + text;
    uint32_t sent = 0;
    mobilebackup2_error_t result =
        mobilebackup2_send_raw(client, trailer.data(), static_cast<uint32_t>(trailer.size()), &sent);
    if (log != nullptr && result != MOBILEBACKUP2_E_SUCCESS)
        log->writeln("--ERROR: PostSendingFileToDevice send error message & code: " + mb2Text(result));
    else if (log != nullptr && sent != trailer.size())
        log->writeln(SOURCE, function, __LINE__,
                     "--ERROR: PostSendingFileToDevice send error message: sentBytes[" + std::to_string(sent) +
                         "] != length[" + std::to_string(trailer.size()) + "]");
    fail(incident, function, __LINE__, fullText);
}

// Receives up to length bytes; false with the incident filled on a library
// error or when nothing arrives.
bool receiveSome(mobilebackup2_client_t client, char *buffer, uint32_t length, uint32_t &count,
                 const char *function, Incident &incident)
{
    count = 0;
    mobilebackup2_error_t result = mobilebackup2_receive_raw(client, buffer, length, &count);
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, function, __LINE__, mb2Text(result));
        return false;
    }
    return true;
}

void receiveDataLengthAndCodeFromDevice(mobilebackup2_client_t client, int mode, uint32_t &length, uint8_t &code,
                                        uint8_t &lastCode, Incident &incident)
{
    const char *function = "receiveDataLengthAndCodeFromDevice";
    if (mode != 1 && mode != 2) {
        fail(incident, function, __LINE__, "mode value[" + std::to_string(mode) + "] invalid");
        return;
    }
    length = 0;
    uint32_t count = 0;
    if (!receiveSome(client, reinterpret_cast<char *>(&length), 4, count, function, incident))
        return;
    if (count != 4) {
        fail(incident, function, __LINE__, "receive dataLength error, receivedBytes[" + std::to_string(count) +
                                               "] is not 4");
        return;
    }
    length = CommonFacility::be32ToH(length);
    if (mode == 2 && length == 0)
        return;
    lastCode = code;
    code = 0;
    if (!receiveSome(client, reinterpret_cast<char *>(&code), 1, count, function, incident))
        return;
    if (count != 1) {
        fail(incident, function, __LINE__, "receive code error, receivedBytes[" + std::to_string(count) +
                                               "] is not 1");
        return;
    }
    incident.reset();
}

// Receives length bytes and writes them to the file, or drops them without one.
void receiveBlockDataFromDevice(mobilebackup2_client_t client, uint32_t length, FILE *file, Incident &incident)
{
    std::vector<char> buffer(std::min(length, CHUNK));
    uint32_t done = 0;
    while (done < length) {
        uint32_t count = 0;
        const uint32_t wanted = std::min(length - done, CHUNK);
        if (!receiveSome(client, buffer.data(), wanted, count, "receiveBlockDataFromDevice", incident))
            return;
        if (count == 0) {
            fail(incident, "receiveBlockDataFromDevice", __LINE__,
                 "receive data error, realReceivedBytes[" + std::to_string(count) + "]");
            return;
        }
        if (file != nullptr)
            std::fwrite(buffer.data(), 1, count, file);
        done += count;
    }
}

} // namespace

struct ImsDeviceBackuper::Upload {
    std::string path;
    std::string local;
    bool writable = false;
    bool complete = true;
    FILE *file = nullptr;
};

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
    : ImsDeviceBackuper(udid, label, root, Limits{50, 200, 30})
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
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(milliseconds, 50)));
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

// ---------------------------------------------------------------------------
// The backup run and its set-up steps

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
    setupNotificationsServiceOnDevice(0x4007, incident);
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
            postNotificationToDevice(SYNC_DID_FINISH, incident);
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
        afc_file_lock(afc, lockFile, static_cast<afc_lock_op_t>(UNLOCK));
        afc_file_close(afc, lockFile);
    }
    lockFile = 0;
}

void ImsDeviceBackuper::startMobilebackup2ServiceOnDevice(Incident &incident)
{
    lockdownd_service_descriptor_t descriptor = nullptr;
    lockdownd_error_t result = lockdownd_start_service_with_escrow_bag(lockdown, BACKUP_SERVICE, &descriptor);
    if (result != LOCKDOWN_E_SUCCESS) {
        lockdownd_service_descriptor_free(descriptor);
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return;
    }
    if (descriptor == nullptr || descriptor->port == 0) {
        lockdownd_service_descriptor_free(descriptor);
        fail(incident, __func__, __LINE__, "MOBILEBACKUP2服务启动失败");
        return;
    }
    messageCallback(std::string("Started \"") + BACKUP_SERVICE + "\": port " + std::to_string(descriptor->port) +
                    ", SSL: " + (descriptor->ssl_enabled ? "ENABLE" : "DISABLE"));
    mobilebackup2_error_t backupResult = mobilebackup2_client_new(device, descriptor, &backupClient);
    lockdownd_service_descriptor_free(descriptor);
    if (backupResult != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, backupResult);
        return;
    }
    double localVersions[] = {2.0, 2.1};
    double remoteVersion = 0;
    backupResult = mobilebackup2_version_exchange(backupClient, localVersions, 2, &remoteVersion);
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
    postNotificationToDevice("com.apple.itunes-mobdev.syncWillStart", postIncident);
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
    postNotificationToDevice("com.apple.itunes-mobdev.syncLockRequest", postIncident);
    for (uint32_t attempt = 0; attempt < lockAttempts; ++attempt) {
        result = afc_file_lock(afc, lockFile, static_cast<afc_lock_op_t>(EXCLUSIVE_LOCK));
        if (result == AFC_E_SUCCESS) {
            postNotificationToDevice("com.apple.itunes-mobdev.syncDidStart", postIncident);
            incident.reset();
            return;
        }
        if (result != LOCK_WOULD_BLOCK) {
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
    lockdownd_client_t client = nullptr;
    lockdownd_error_t result = lockdownd_client_new_with_handshake(device, &client, label.c_str());
    if (result != LOCKDOWN_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        return;
    }
    lockdownd_service_descriptor_t descriptor = nullptr;
    result = lockdownd_start_service(client, "com.apple.mobile.notification_proxy", &descriptor);
    if (result != LOCKDOWN_E_SUCCESS || descriptor == nullptr || descriptor->port == 0) {
        lockdownd_service_descriptor_free(descriptor);
        lockdownd_client_free(client);
        if (result != LOCKDOWN_E_SUCCESS)
            fail(incident, __func__, __LINE__, ImsErrata::LOCKDOWND, result);
        else
            fail(incident, __func__, __LINE__, "提醒服务启动失败");
        return;
    }
    np_client_t proxy = nullptr;
    np_error_t npResult = np_client_new(device, descriptor, &proxy);
    if (npResult == NP_E_SUCCESS) {
        npResult = np_post_notification(proxy, notification);
        np_client_free(proxy);
    }
    if (npResult != NP_E_SUCCESS)
        fail(incident, __func__, __LINE__, ImsErrata::NOTIFICATION_PROXY, npResult);
    else
        incident.reset();
    lockdownd_service_descriptor_free(descriptor);
    lockdownd_client_free(client);
}

void ImsDeviceBackuper::determineBackupEncryption(Incident &)
{
    willEncrypt = false;
    plist_t node = nullptr;
    lockdownd_get_value(lockdown, "com.apple.mobile.backup", "WillEncrypt", &node);
    if (plist_get_node_type(node) == PLIST_BOOLEAN) {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        willEncrypt = value != 0;
    }
    plist_free(node);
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
    PlistHolder info(retrieveInfoPlist(incident));
    if (info.node == nullptr)
        return;
    if (plist_write_to_filename(info.node, path, PLIST_FILE_XML) != 1)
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
    PlistHolder all(values);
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

    std::string buffer(CHUNK, '\0');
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
    plist_t options = plist_new_dict();
    plist_dict_set_item(options, "ForceFullBackup", plist_new_bool(1));
    mobilebackup2_error_t result =
        mobilebackup2_send_request(backupClient, "Backup", udid.c_str(), udid.c_str(), options);
    plist_free(options);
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
            postNotificationToDevice(SYNC_DID_FINISH, postIncident);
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

// ---------------------------------------------------------------------------
// The device-link message loop

void ImsDeviceBackuper::extractOverallProgress(const std::string &name, plist_t message, double &progress)
{
    uint32_t index = 0;
    if (name == "DLMessageUploadFiles")
        index = 2;
    else if (name == "DLMessageDownloadFiles" || name == "DLMessageMoveFiles" || name == "DLMessageMoveItems" ||
             name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems")
        index = 3;
    plist_t item = index != 0 ? arrayItem(message, index) : nullptr;
    if (item == nullptr)
        return;
    double value = 0;
    if (plist_get_node_type(item) == PLIST_REAL)
        plist_get_real_val(item, &value);
    if (value > 0)
        progress = value;
}

void ImsDeviceBackuper::processBackupInstructionsFromDevice(Incident &incident)
{
    static const std::pair<const char *, const char *> LOG_LINES[] = {
        {"DLMessageDownloadFiles", "-Received 'DLMessageDownloadFiles' instruction."},
        {"DLMessageUploadFiles", "-Received 'DLMessageUploadFiles' instruction."},
        {"DLMessageGetFreeDiskSpace", "-Received 'DLMessageGetFreeDiskSpace' instruction."},
        {"DLContentsOfDirectory", "-Received 'DLContentsOfDirectory' instruction."},
        {"DLMessageCreateDirectory", "-Received 'DLMessageCreateDirectory' instruction."},
        {"DLMessageMoveFiles", "-Received 'DLMessageMoveFiles' or 'DLMessageMoveItems' instruction."},
        {"DLMessageMoveItems", "-Received 'DLMessageMoveFiles' or 'DLMessageMoveItems' instruction."},
        {"DLMessageRemoveFiles", "-Received 'DLMessageRemoveFiles' or 'DLMessageRemoveItems' instruction."},
        {"DLMessageRemoveItems", "-Received 'DLMessageRemoveFiles' or 'DLMessageRemoveItems' instruction."},
        {"DLMessageCopyItem", "-Received 'DLMessageCopyItem' instruction."},
        {"DLMessageDisconnect", "-Received 'DLMessageDisconnect' instruction."},
        {"DLMessageProcessMessage", "-Received 'DLMessageProcessMessage' instruction."},
    };
    double progress = 0;
    uint32_t emptyReceives = 0;
    while (!isCancelled()) {
        plist_t received = nullptr;
        char *receivedName = nullptr;
        mobilebackup2_receive_message(backupClient, &received, &receivedName);
        PlistHolder message(received);
        const bool named = receivedName != nullptr;
        const std::string name = named ? receivedName : "";
        free(receivedName);
        if (message.node == nullptr || !named) {
            logLine("-Device is not ready yet. Going to try again in 2 seconds...");
            pause(2000);
            if (emptyReceives < receiveRetries) {
                ++emptyReceives;
            } else {
                cancel();
                messageCallback("Device[" + udid + "]: receive message timeout!");
            }
            continue;
        }
        emptyReceives = 0;
        for (const auto &line : LOG_LINES) {
            if (name == line.first)
                logLine(line.second);
        }
        if (name == "DLMessageDownloadFiles") {
            extractOverallProgress(name, message.node, progress);
            overallCallback(progress);
            sendFilesToDeviceByMessage(message.node);
        } else if (name == "DLMessageUploadFiles") {
            extractOverallProgress(name, message.node, progress);
            receiveFilesFromDeviceByMessage(message.node);
            overallCallback(progress);
        } else if (name == "DLMessageMoveFiles" || name == "DLMessageMoveItems") {
            extractOverallProgress(name, message.node, progress);
            overallCallback(progress);
            moveFilesByMessage(message.node);
        } else if (name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems") {
            extractOverallProgress(name, message.node, progress);
            overallCallback(progress);
            removeFilesByMessage(message.node);
        } else if (name == "DLMessageGetFreeDiskSpace") {
            Incident freeSpace;
            answerFreeSpace(freeSpace);
            if (!freeSpace.succeeded())
                incident = freeSpace;
        } else if (name == "DLContentsOfDirectory") {
            sendDirectoryContentToDeviceByMessage(message.node, incident);
        } else if (name == "DLMessageCreateDirectory") {
            makeDirectoryByMessage(message.node);
        } else if (name == "DLMessageCopyItem") {
            copyPathByMessage(message.node);
        } else if (name == "DLMessageProcessMessage") {
            bool succeeded = false;
            int resultCode = 0;
            processMessagesByMessage(message.node, succeeded, resultCode);
            break;
        } else if (name == "DLMessageDisconnect") {
            break;
        }
    }
    if (isCancelled())
        logLine("-Backup be cancelled.");
}

void ImsDeviceBackuper::sendStatus(int code, const char *text, plist_t value, const char *function,
                                   const std::string &prefix)
{
    mobilebackup2_error_t result = mobilebackup2_send_status_response(backupClient, code, text, value);
    if (result != MOBILEBACKUP2_E_SUCCESS)
        logAt(function, __LINE__, prefix + mb2Text(result));
}

void ImsDeviceBackuper::answerFreeSpace(Incident &incident)
{
    const uint64_t freeSpace = FileSystemFacility::getFreeSpaceInDirectory(root, incident);
    int status = 0;
    uint64_t answer = freeSpace;
    if (incident.succeeded()) {
        if (freeSpace != 0)
            logLine("--Free space: " + std::to_string(freeSpace));
    } else {
        logStepResult("--ERRPR: getFreeSpaceInDirectory: " + root, incident);
        status = -1;
        answer = 0;
    }
    PlistHolder value(plist_new_uint(answer));
    sendStatus(status, nullptr, value.node, "processBackupInstructionsFromDevice",
               "--ERROR: Send free space to device: ");
}

void ImsDeviceBackuper::sendDirectoryContentToDeviceByMessage(plist_t message, Incident &incident)
{
    if (arrayItem(message, 1) == nullptr || root.empty())
        return;
    std::string path;
    if (!stringOf(arrayItem(message, 1), path)) {
        fail(incident, __func__, __LINE__, "ERROR: Malformed DLContentsOfDirectory message");
        logStepResult("--Error: get path[] content", incident);
        return;
    }
    logLine("--Send [" + path + "] content.");
    std::string directory;
    if (!localPathOf(path, directory, __func__)) {
        sendStatus(-1, "refused path", nullptr, __func__, "--ERROR: send status response: ");
        return;
    }
    PlistHolder entries(plist_new_dict());
    DIR *folder = opendir(directory.c_str());
    if (folder == nullptr) {
        logAt(__func__, __LINE__, "--ERROR: Open[" + directory + "]: " + std::strerror(errno));
    } else {
        while (dirent *entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.empty() || name == "." || name == "..")
                continue;
            struct stat info;
            if (stat((directory + "/" + name).c_str(), &info) != 0)
                continue;
            plist_t fields = plist_new_dict();
            const char *type = S_ISDIR(info.st_mode)   ? "DLFileTypeDirectory"
                               : S_ISREG(info.st_mode) ? "DLFileTypeRegular"
                                                       : "DLFileTypeUnknown";
            plist_dict_set_item(fields, "DLFileType", plist_new_string(type));
            plist_dict_set_item(fields, "DLFileSize", plist_new_uint(static_cast<uint64_t>(info.st_size)));
            plist_dict_set_item(fields, "DLFileModificationDate",
                                plist_new_date(static_cast<int32_t>(info.st_mtime - APPLE_EPOCH), 0));
            plist_dict_set_item(entries.node, name.c_str(), fields);
        }
        closedir(folder);
    }
    mobilebackup2_error_t result = mobilebackup2_send_status_response(backupClient, 0, nullptr, entries.node);
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, result);
        logStepResult("--ERROR: send status response", incident);
        return;
    }
    incident.reset();
}

void ImsDeviceBackuper::makeDirectoryByMessage(plist_t message)
{
    if (arrayItem(message, 1) == nullptr || root.empty())
        return;
    std::string path;
    if (!stringOf(arrayItem(message, 1), path)) {
        logAt(__func__, __LINE__, "--ERROR: Malformed DLMessageCreateDirectory message");
        return;
    }
    const char *sendError = "--ERROR: Could not send status response, error: ";
    std::string local;
    if (!localPathOf(path, local, __func__)) {
        sendStatus(-1, "refused path", nullptr, __func__, sendError);
        return;
    }
    Incident incident;
    FileSystemFacility::createDirectoryRecursively(local, incident);
    if (incident.succeeded()) {
        sendStatus(0, nullptr, nullptr, __func__, sendError);
        return;
    }
    logStepResult("--Error: ", incident);
    sendStatus(-1, incident.getMessage().c_str(), nullptr, __func__, sendError);
}

void ImsDeviceBackuper::moveFilesByMessage(plist_t message)
{
    plist_t moves = arrayItem(message, 1);
    const bool isDict = plist_get_node_type(moves) == PLIST_DICT;
    logLine("--Moving " + std::to_string(isDict ? plist_dict_get_size(moves) : 0) + " files");
    int status = 0;
    std::string errorText;
    plist_dict_iter iterator = nullptr;
    if (isDict)
        plist_dict_new_iter(moves, &iterator);
    if (iterator == nullptr) {
        errorText = "Could not create dict iterator";
        status = -1;
        logAt(__func__, __LINE__, "--ERROR: Could not create dict iterator!");
    }
    while (iterator != nullptr) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(moves, iterator, &key, &value);
        if (key == nullptr)
            break;
        const std::string source = key;
        free(key);
        std::string destination;
        if (!stringOf(value, destination))
            continue;
        std::string localSource;
        std::string localDestination;
        Incident incident;
        if (!localPathOf(source, localSource, __func__) || !localPathOf(destination, localDestination, __func__)) {
            fail(incident, __func__, __LINE__, "refused path");
        } else {
            FileSystemFacility::makePathNotExists(localDestination, incident);
            if (incident.succeeded())
                FileSystemFacility::movePath(localSource, localDestination, incident);
        }
        if (!incident.succeeded()) {
            logAt(__func__, __LINE__, "--ERROR: " + incident.getMessage());
            errorText = incident.getMessage();
            status = -1;
            break;
        }
    }
    free(iterator);
    PlistHolder empty(plist_new_dict());
    sendStatus(status, status != 0 ? errorText.c_str() : nullptr, empty.node, __func__, "--ERROR: ");
}

void ImsDeviceBackuper::removeFilesByMessage(plist_t message)
{
    plist_t paths = arrayItem(message, 1);
    const bool isArray = plist_get_node_type(paths) == PLIST_ARRAY;
    const uint32_t count = isArray ? plist_array_get_size(paths) : 0;
    logLine("--Removing " + std::to_string(count) + " files");
    int status = 0;
    std::string errorText;
    for (uint32_t i = 0; i < count; ++i) {
        std::string path;
        if (!stringOf(plist_array_get_item(paths, i), path))
            continue;
        std::string local;
        Incident incident;
        if (!localPathOf(path, local, __func__)) {
            fail(incident, __func__, __LINE__, "refused path");
        } else {
            FileSystemFacility::makePathNotExists(local, incident);
            const size_t slash = path.find('/');
            const bool quiet = slash != std::string::npos && path.substr(slash + 1) == "Manifest.mbdx";
            if (!incident.succeeded() && !quiet)
                logStepResult("--ERROR: Make path not exists[" + local + "]", incident);
        }
        if (!incident.succeeded()) {
            errorText = incident.getMessage();
            status = -1;
        }
    }
    PlistHolder empty(plist_new_dict());
    sendStatus(status, status != 0 ? errorText.c_str() : nullptr, empty.node, __func__,
               "--ERROR: Could not send status response: ");
}

void ImsDeviceBackuper::copyPathByMessage(plist_t message)
{
    std::string source;
    std::string destination;
    Incident incident;
    if (stringOf(arrayItem(message, 1), source) && stringOf(arrayItem(message, 2), destination) &&
        !source.empty() && !destination.empty()) {
        std::string localSource;
        std::string localDestination;
        if (!localPathOf(source, localSource, __func__) || !localPathOf(destination, localDestination, __func__)) {
            fail(incident, __func__, __LINE__, "refused path");
        } else {
            logLine("--Copying '" + localSource + "' to '" + localDestination + "'.");
            FileSystemFacility::copyPathRecursively(localSource, localDestination, incident);
        }
    }
    if (!incident.succeeded())
        logStepResult("--Error copy", incident);
    PlistHolder empty(plist_new_dict());
    sendStatus(incident.succeeded() ? 0 : -1, incident.succeeded() ? nullptr : incident.getMessage().c_str(),
               empty.node, __func__, "--Error: Could not send status response, error: ");
}

void ImsDeviceBackuper::processMessagesByMessage(plist_t message, bool &succeeded, int &resultCode)
{
    succeeded = false;
    resultCode = -1;
    plist_t content = arrayItem(message, 1);
    if (plist_get_node_type(content) != PLIST_DICT)
        logAt(__func__, __LINE__, "--ERROR: Unknown message received!");
    int64_t code = -1;
    plist_t node = plist_dict_get_item(content, "ErrorCode");
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        code = static_cast<int64_t>(value);
        resultCode = static_cast<int>(-code);
        if (code == 0) {
            succeeded = true;
            resultCode = 0;
        }
    }
    std::string description;
    const bool described = stringOf(plist_dict_get_item(content, "ErrorDescription"), description);
    if (code != 0) {
        deviceError = "Error[" + std::to_string(code) + "]: " + (described ? description : std::string("Unknown"));
        logAt(__func__, __LINE__, "--" + deviceError);
    }
    std::string text;
    if (stringOf(plist_dict_get_item(content, "Content"), text)) {
        const std::string rule(42, '-');
        logLine("--Content:");
        logLine(rule);
        logLine(text);
        logLine(rule);
    }
}

// ---------------------------------------------------------------------------
// File transfer

void ImsDeviceBackuper::sendFilesToDeviceByMessage(plist_t message)
{
    if (arrayItem(message, 1) == nullptr || root.empty())
        return;
    plist_t paths = arrayItem(message, 1);
    const uint32_t count = plist_get_node_type(paths) == PLIST_ARRAY ? plist_array_get_size(paths) : 0;
    plist_t errors = nullptr;
    Incident incident;
    for (uint32_t i = 0; i < count && incident.succeeded(); ++i) {
        std::string path;
        if (!stringOf(plist_array_get_item(paths, i), path) || path.empty())
            continue;
        sendFileToDevice(path.c_str(), &errors, incident);
    }
    const uint32_t end = 0;
    uint32_t sent = 0;
    mobilebackup2_send_raw(backupClient, reinterpret_cast<const char *>(&end), 4, &sent);
    const char *prefix = "--ERROR: Could not send status response: ";
    if (errors != nullptr) {
        sendStatus(-13, "Multi status", errors, __func__, prefix);
        plist_free(errors);
    } else {
        PlistHolder empty(plist_new_dict());
        sendStatus(0, nullptr, empty.node, __func__, prefix);
    }
}

void ImsDeviceBackuper::sendFileToDevice(const char *devicePath, plist_t *errors, Incident &incident)
{
    const std::string path = devicePath;
    const uint32_t pathLength = static_cast<uint32_t>(path.size());
    const uint32_t lengthBigEndian = CommonFacility::hToBe32(pathLength);
    const std::string shortSend = mb2Text(MOBILEBACKUP2_E_MUX_ERROR);
    if (!sendRaw(backupClient, &lengthBigEndian, 4, shortSend.c_str(), __func__, __LINE__, incident)) {
        logStepResult("--Send file[" + path + "] length to device", incident);
        return;
    }
    if (!sendRaw(backupClient, path.data(), pathLength, shortSend.c_str(), __func__, __LINE__, incident)) {
        logStepResult("--Send file[" + path + "] path to device", incident);
        return;
    }
    std::string local;
    if (!localPathOf(path, local, __func__)) {
        postSendingFileToDevice(backupClient, path, EACCES, errors, log, incident);
        return;
    }
    struct stat info;
    if (stat(local.c_str(), &info) != 0) {
        postSendingFileToDevice(backupClient, path, errno, errors, log, incident);
        return;
    }
    logLine("--Sending " + path + ": " + std::to_string(info.st_size));
    if (info.st_size == 0) {
        postSendingFileToDevice(backupClient, path, 0, errors, log, incident);
        return;
    }
    FILE *file = std::fopen(local.c_str(), "rb");
    if (file == nullptr) {
        const int error = errno;
        logAt(__func__, __LINE__, "Error: open local file[" + path + "]: " + std::strerror(error));
        postSendingFileToDevice(backupClient, path, error, errors, log, incident);
        return;
    }
    incident.reset();
    std::vector<char> buffer(CHUNK);
    uint64_t remaining = static_cast<uint64_t>(info.st_size);
    while (remaining > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(remaining, CHUNK));
        const std::string blockHeader = header(chunk + 1, CODE_FILE_DATA);
        if (!sendRaw(backupClient, blockHeader.data(), 5, "Send file length fail", __func__, __LINE__, incident)) {
            logStepResult("--Send file[" + path + "] length", incident);
            std::fclose(file);
            return;
        }
        errno = 0;
        const size_t read = std::fread(buffer.data(), 1, chunk, file);
        if (read < chunk) {
            const int error = errno;
            logAt(__func__, __LINE__,
                  "Error: read file[" + path + "]: readLength[" + std::to_string(read) + "] != length[" +
                      std::to_string(chunk) + "]");
            std::fclose(file);
            postSendingFileToDevice(backupClient, path, error, errors, log, incident);
            return;
        }
        if (!sendRaw(backupClient, buffer.data(), chunk, "Send file content fail", __func__, __LINE__, incident)) {
            logStepResult("--Send file[" + path + "] content", incident);
            std::fclose(file);
            return;
        }
        remaining -= chunk;
    }
    std::fclose(file);
    if (incident.succeeded())
        postSendingFileToDevice(backupClient, path, 0, errors, log, incident);
}

std::string ImsDeviceBackuper::receiveFilenameFromDevice(Incident &incident)
{
    for (;;) {
        if (isCancelled()) {
            fail(incident, __func__, __LINE__, "cancelled");
            return "";
        }
        uint32_t length = 0;
        uint32_t count = 0;
        if (!receiveSome(backupClient, reinterpret_cast<char *>(&length), 4, count, __func__, incident))
            return "";
        if (count == 0) {
            pause(2000);
            continue;
        }
        if (count != 4) {
            fail(incident, __func__, __LINE__, "receive filename error, receivedBytes[" + std::to_string(count) +
                                                   "] is not 4");
            return "";
        }
        length = CommonFacility::be32ToH(length);
        if (length == 0) {
            incident.reset();
            return "";
        }
        if (length >= NAME_LIMIT) {
            fail(incident, __func__, __LINE__, "filename too length[" + std::to_string(length) + "]");
            return "";
        }
        char name[NAME_LIMIT] = {};
        if (!receiveSome(backupClient, name, length, count, __func__, incident))
            return "";
        if (count < length) {
            fail(incident, __func__, __LINE__,
                 "receive filename fail, filenameLength[" + std::to_string(length) + "], receivedBytes[" +
                     std::to_string(count) + "]");
            return "";
        }
        incident.reset();
        return std::string(name, strnlen(name, length));
    }
}

void ImsDeviceBackuper::receiveDeviceErrorText(uint32_t length, uint8_t lastCode, Incident &incident)
{
    // The text is kept up to its cap; the rest is received and dropped.
    const uint32_t textLength = length - 1;
    const uint32_t kept = std::min(textLength, MAX_ERROR_TEXT);
    std::string text(kept, '\0');
    uint32_t done = 0;
    while (done < kept) {
        uint32_t count = 0;
        if (!receiveSome(backupClient, &text[done], kept - done, count, "receiveStringFromDevice", incident))
            return;
        if (count == 0)
            break;
        done += count;
    }
    text.resize(done);
    if (done == kept && textLength > kept)
        receiveBlockDataFromDevice(backupClient, textLength - kept, nullptr, incident);
    if (lastCode != CODE_FILE_DATA && incident.succeeded())
        logAt("receiveFilesFromDeviceByMessage", __LINE__,
              "--ERROR: Received an error message from device: " + std::string(text.c_str()));
}

void ImsDeviceBackuper::receiveUploadedFile(Upload &upload, uint32_t &length, uint8_t &code, uint8_t &lastCode,
                                            uint32_t &received, uint32_t total, Incident &incident)
{
    while (code == CODE_FILE_DATA && length != 0) {
        receiveBlockDataFromDevice(backupClient, length - 1, upload.file, incident);
        if (!incident.succeeded()) {
            upload.complete = false;
            return;
        }
        received += length - 1;
        receiveFilesCallback(received, total);
        if (isCancelled()) {
            upload.complete = false;
            return;
        }
        receiveDataLengthAndCodeFromDevice(backupClient, 2, length, code, lastCode, incident);
        if (!incident.succeeded()) {
            upload.complete = false;
            return;
        }
    }
}

void ImsDeviceBackuper::finishUploadedFile(Upload &upload)
{
    bool written = upload.writable && upload.complete;
    if (upload.file != nullptr) {
        const bool writeFailed = std::ferror(upload.file) != 0;
        const bool closeFailed = std::fclose(upload.file) != 0;
        const int error = errno;
        upload.file = nullptr;
        if (writeFailed || closeFailed) {
            logAt("receiveFilesFromDeviceByMessage", __LINE__,
                  "--ERROR: writing [" + upload.path + "] fail, " + std::strerror(error));
            written = false;
        }
    }
    if (written)
        return;
    if (upload.writable) {
        Incident ignored;
        FileSystemFacility::makePathNotExists(upload.local, ignored);
    }
    // A cancelled run ends as cancelled; its last file is not a write failure.
    if (!isCancelled())
        ++unwrittenFiles;
}

unsigned int ImsDeviceBackuper::receiveFilesFromDeviceByMessage(plist_t message)
{
    if (arrayItem(message, 3) == nullptr || root.empty())
        return 0;
    uint64_t total64 = 0;
    if (plist_get_node_type(arrayItem(message, 3)) == PLIST_UINT)
        plist_get_uint_val(arrayItem(message, 3), &total64);
    const uint32_t total = static_cast<uint32_t>(total64);
    uint32_t received = 0;
    unsigned int count = 0;
    uint8_t code = 0;
    uint8_t lastCode = 0;
    uint32_t length = 0;
    Incident incident;
    std::string lastLocal;
    while (!isCancelled()) {
        if (receiveFilenameFromDevice(incident).empty())
            break;
        Upload upload;
        upload.path = receiveFilenameFromDevice(incident);
        if (upload.path.empty())
            break;
        upload.writable = localPathOf(upload.path, upload.local, __func__);
        // The file a discarded hunk belongs to; a refused path names none, so
        // the previous, complete file is never taken for it.
        lastLocal = upload.writable ? upload.local : std::string();
        receiveDataLengthAndCodeFromDevice(backupClient, 1, length, code, lastCode, incident);
        if (!incident.succeeded())
            break;
        if (code != CODE_SUCCESS && code != CODE_ERROR_REMOTE && code != CODE_FILE_DATA)
            logAt(__func__, __LINE__, "--WARNING: Received a new code: " + std::to_string(static_cast<int8_t>(code)));
        if (upload.writable) {
            Incident removal;
            FileSystemFacility::makePathNotExists(upload.local, removal);
            if (!removal.succeeded()) {
                logStepResult("--ERROR: Make Path[" + upload.path + "] Not Exists", removal);
                upload.writable = false;
            }
        }
        if (upload.writable) {
            upload.file = std::fopen(upload.local.c_str(), "wb");
            if (upload.file == nullptr) {
                logAt(__func__, __LINE__,
                      "--Error: opening [" + upload.path + "] for writing, " + std::strerror(errno));
                upload.writable = false;
            }
        }
        receiveUploadedFile(upload, length, code, lastCode, received, total, incident);
        const bool streamLost = !incident.succeeded();
        finishUploadedFile(upload);
        if (upload.writable && upload.complete)
            ++count;
        // After a failed receive the position in the stream is unknown.
        if (streamLost) {
            length = 0;
            break;
        }
        if (length == 0)
            break;
        if (code == CODE_ERROR_REMOTE) {
            receiveDeviceErrorText(length, lastCode, incident);
            length = 0;
        }
    }
    if (length >= 2) {
        logAt(__func__, __LINE__, "--WARNING: Discarding current data hunk.: " + std::to_string(length));
        Incident discard;
        receiveBlockDataFromDevice(backupClient, length - 1, nullptr, discard);
        Incident ignored;
        if (!lastLocal.empty())
            FileSystemFacility::makePathNotExists(lastLocal, ignored);
    }
    PlistHolder empty(plist_new_dict());
    sendStatus(0, nullptr, empty.node, __func__, "--ERROR: Could not send status response: ");
    return count;
}

} // namespace ims
} // namespace quelt
