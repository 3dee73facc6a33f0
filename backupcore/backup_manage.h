#ifndef LOOMFIX_BACKUP_BACKUP_MANAGE_H
#define LOOMFIX_BACKUP_BACKUP_MANAGE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "backup_detail.h"
#include "despatch.h"
#include "singleton.h"

// One connected device as the catalogue lists it.
struct phone_info {
    std::string udid;
    bool info_ok = false;
    std::string device_name; // "DeviceName"; empty when info_ok is false
    std::string error_text;  // the failed read's incident text; empty when info_ok is true
};

namespace quelt {
namespace ims {
class ImsDeviceBackuper;
}
} // namespace quelt

namespace commom {
namespace details {

class backup;
enum APP : int;

// The process-wide catalogue of backups and the one channel through which every
// worker reports to the user interface. Reached only through
// commom::utils::singleton<backup_manage>::instance_ptr(). The channel, the
// file lookup and the program folder belong to the backup core, which the
// readers link; everything about backups and devices to the backup library.
class backup_manage {
public:
    using notify_function = std::function<void(int operation, int type, double progress,
                                               std::string msg, std::string key)>;
    using receive_function = std::function<void(uint32_t receivedBytes, uint32_t totalBytes)>;
    using device_event_function = std::function<void(int event, const std::string &udid, int connection, void *key)>;
    using backup_map = std::unordered_map<std::string, std::shared_ptr<backup>>;
    using detail_map = std::unordered_map<std::string, std::shared_ptr<backup_detail>>;

    backup_manage() = default;
    backup_manage(const backup_manage &) = delete;
    backup_manage &operator=(const backup_manage &) = delete;

    void init(const std::vector<std::string> &roots, const std::string &temp);
    void set_bin_path(const std::string &path);
    std::string get_bin_path() const;
    // The folder of the device-backup logs; until it is set they go to the
    // current folder of the moment the backup starts.
    void set_log_dir(const std::string &path);

    // Where the backed-up file fileID is stored in the backup folder dir: flat
    // or under its two-character folder, relative to dir or absolute; empty
    // when it is not there. Only fileIDs of 40 hexadecimal digits that name a
    // regular file resolve.
    static std::string get_file_path(const std::string &dir, const std::string &fileID, bool relative);

    // The backups found in root itself and in its direct sub-folders, by
    // folder key (absolute path); new objects, not registered.
    backup_map search_all_backups(const std::string &root);
    // Device name, last backup date and serial number of an Info.plist, XML
    // or binary; null when the file cannot be read as a property list.
    static std::shared_ptr<backup_detail> search_backup_details(const std::string &path);
    // Registers what the search roots hold (a registered folder keeps its
    // object) and returns the detail of every registered backup.
    detail_map list_all_backup_details();
    // Opens and registers one folder, replacing an earlier object of its key;
    // null when it is not a backup folder.
    std::shared_ptr<backup> create(const std::string &folder);
    std::shared_ptr<backup> get(const std::string &key);
    // Raises abort_flag and replaces a registered backup by a fresh object; a
    // scan that runs keeps the old one.
    void reset(const std::string &key);
    // Lowers abort_flag and starts the registered backup's scan; false when
    // the key is not registered or the backup refuses.
    bool seek(const std::string &key, APP kind, std::string account);
    // Opens every registered folder anew; those that no longer open are dropped.
    void refresh();

    void init_imsdevice(device_event_function callback, void *key);
    // Appends one entry per connected device.
    void ims_list_devices(std::vector<phone_info> &devices);
    // Backs the device up into root + "/" + udid on a detached thread and
    // returns at once; the thread reports on OP_DEVICE_BACKUP.
    void ims_backup(const std::string &udid, const std::string &root);
    // The backup thread: clears the folder, runs the backuper with the log
    // udid + ".log" in the log folder, reports progress and the outcome.
    void ims_backup_impl(const std::string &udid, const std::string &root);
    // Cancels the backup that runs; nothing when none does.
    void ims_backup_cancel();

    // Hands one report to notify_callback on the calling thread; category
    // reports from TYPE_PROGRESS to TYPE_FINISHED are first mirrored as
    // whole-scan progress on OP_SCAN.
    void despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress);

    std::vector<std::string> search_roots;
    std::string temp_dir;
    std::string bin_path;
    std::string log_dir;
    std::unordered_map<std::string, std::shared_ptr<backup>> backups;
    std::atomic<bool> exiting{false};
    std::atomic<bool> abort_flag{false};
    notify_function notify_callback;
    receive_function receive_callback;
    std::shared_ptr<quelt::ims::ImsDeviceBackuper> current_backuper;
    // Serialises backups and current_backuper; never held while files are read.
    std::mutex lock;
};

} // namespace details
} // namespace commom

#endif
