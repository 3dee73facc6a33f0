#ifndef QUELT_IMS_IMSDEVICEBACKUPER_H
#define QUELT_IMS_IMSDEVICEBACKUPER_H

#include "ImsDevice.h"
#include "common/Logger.h"

#include <libimobiledevice/mobilebackup2.h>
#include <plist/plist.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace quelt {
namespace ims {

// Makes a complete backup of one device into root + "/" + udid over the
// device's backup service: the set-up steps, then the device-link message
// loop in which the device sends every file of the backup.
class ImsDeviceBackuper : public ImsDevice {
public:
    using MessageCallback = std::function<void(const std::string &)>;
    using OverallCallback = std::function<void(double)>;
    using ReceiveFilesCallback = std::function<void(unsigned int, unsigned int)>;
    using CompletedCallback = std::function<void()>;

    ImsDeviceBackuper(const std::string &udid, const std::string &label, const std::string &root);
    ~ImsDeviceBackuper() override;

    void registerProgressMessageCallback(MessageCallback callback);
    void registerProgressOverallCallback(OverallCallback callback);
    void registerProgressReceiveFilesCallback(ReceiveFilesCallback callback);
    void registerCompletedCallback(CompletedCallback callback);
    // The logger must outlive the backup run.
    void setLog(common::Logger &logger) { log = &logger; }

    void backup(common::Incident &incident);
    void removedCallback() override;
    void reset(common::Incident &incident);

    // Steps of a backup run.
    void nativeBackup(common::Incident &incident);
    void startMobilebackup2ServiceOnDevice(common::Incident &incident);
    void lockItunesForSyncOnDevice(common::Incident &incident);
    void determineBackupEncryption(common::Incident &incident);
    void checkBackupPath(common::Incident &incident);
    void createInfoPListFile(common::Incident &incident);
    void sendBackupRequestToDevice(common::Incident &incident);
    void processBackupInstructionsFromDevice(common::Incident &incident);

    void postNotificationToDevice(const char *notification, common::Incident &incident);
    // The caller owns the dictionary; null on a failure.
    plist_t retrieveInfoPlist(common::Incident &incident);
    unsigned int retrieveFileSizeFromDevice(const std::string &devicePath, common::Incident &incident);
    unsigned int retrieveFileContentFromDevice(const std::string &devicePath, char *buffer, unsigned int size,
                                               common::Incident &incident);

    // Handlers of the device's instructions; each answers its instruction.
    void sendDirectoryContentToDeviceByMessage(plist_t message, common::Incident &incident);
    void makeDirectoryByMessage(plist_t message);
    void moveFilesByMessage(plist_t message);
    void removeFilesByMessage(plist_t message);
    void copyPathByMessage(plist_t message);
    void processMessagesByMessage(plist_t message, bool &succeeded, int &resultCode);
    static void extractOverallProgress(const std::string &name, plist_t message, double &progress);

    // File transfer in both directions.
    void sendFilesToDeviceByMessage(plist_t message);
    void sendFileToDevice(const char *devicePath, plist_t *errors, common::Incident &incident);
    unsigned int receiveFilesFromDeviceByMessage(plist_t message);
    std::string receiveFilenameFromDevice(common::Incident &incident);

    // Whether the udid can name the backup folder: letters, digits and "-" only.
    static bool isSafeUdid(const std::string &udid);

    // Files of the run that the device sent but that could not be written whole.
    unsigned int unwrittenFileCount() const { return unwrittenFiles; }

    // A device file larger than this is left out of the Info.plist.
    static constexpr unsigned int MAX_DEVICE_FILE_SIZE = 64u << 20;
    // Longer error texts of the device are cut to this length.
    static constexpr unsigned int MAX_ERROR_TEXT = 64u << 10;

protected:
    struct Limits {
        uint32_t lockAttempts;
        uint32_t lockWaitMs;
        uint32_t receiveRetries;
    };
    ImsDeviceBackuper(const std::string &udid, const std::string &label, const std::string &root,
                      const Limits &limits);

private:
    // One file of an upload: where it goes and whether it may be written.
    struct Upload;

    // Sleeps in short slices; returns early when the run is cancelled.
    void pause(uint32_t milliseconds) const;
    void logLine(const std::string &line) const;
    void logAt(const char *function, uint32_t line, const std::string &message) const;
    void logStepResult(const std::string &step, const common::Incident &incident) const;
    // A path named by the device, inside the backup root; false (and logged)
    // for a path that could leave it.
    bool localPathOf(const std::string &devicePath, std::string &localPath, const char *function) const;
    void sendStatus(int code, const char *text, plist_t value, const char *function, const std::string &prefix);
    void answerFreeSpace(common::Incident &incident);
    void releaseSyncLock();
    void addDeviceFile(plist_t dict, const char *key, const std::string &devicePath, std::string &buffer);
    void receiveUploadedFile(Upload &upload, uint32_t &length, uint8_t &code, uint8_t &lastCode,
                             uint32_t &received, uint32_t total, common::Incident &incident);
    void finishUploadedFile(Upload &upload);
    void receiveDeviceErrorText(uint32_t length, uint8_t lastCode, common::Incident &incident);

    std::string root;
    MessageCallback messageCallback;
    OverallCallback overallCallback;
    ReceiveFilesCallback receiveFilesCallback;
    CompletedCallback completedCallback;
    mobilebackup2_client_t backupClient = nullptr;
    common::Logger *log = nullptr;
    uint64_t lockFile = 0;
    const uint32_t lockAttempts;
    const uint32_t lockWaitMs;
    const uint32_t receiveRetries;
    bool willEncrypt = false;
    std::atomic<bool> removed{false};
    unsigned int unwrittenFiles = 0;
    // The error that the device's final message reports; empty when none.
    std::string deviceError;
};

} // namespace ims
} // namespace quelt

#endif
