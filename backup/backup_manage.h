#ifndef LOOMFIX_BACKUP_BACKUP_MANAGE_H
#define LOOMFIX_BACKUP_BACKUP_MANAGE_H

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app_kind.h"
#include "backup_detail.h"
#include "report_channel.h"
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

// The process-wide catalogue of backups and devices. Reached only through
// commom::utils::singleton<backup_manage>::instance_ptr(). It holds the report
// channel of the backup core, which the readers beneath it reach on their own,
// and forwards the channel's reports, file lookup and program folder.
class backup_manage {
public:
    using device_event_function = std::function<void(int event, const std::string &udid, int connection, void *key)>;
    using backup_map = std::unordered_map<std::string, std::shared_ptr<backup>>;
    using detail_map = std::unordered_map<std::string, std::shared_ptr<backup_detail>>;

    backup_manage();
    backup_manage(const backup_manage &) = delete;
    backup_manage &operator=(const backup_manage &) = delete;

    // The search roots here, the temporary folder in the channel.
    void init(const std::vector<std::string> &roots, const std::string &temp);
    std::vector<std::string> search_roots() const;
    void set_bin_path(const std::string &path);
    std::string get_bin_path() const;
    // The folder of the device-backup logs; until it is set they go to the
    // current folder of the moment the backup starts.
    void set_log_dir(const std::string &path);
    std::string log_dir() const;

    // The channel's lookup of a backed-up file (report_channel::get_file_path).
    static std::string get_file_path(const std::string &dir, const std::string &fileID, bool relative);
    // Reports through the channel (report_channel::despatch).
    void despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress);
    // The callbacks, the exiting and abort flags and the temporary folder.
    report_channel &channel() const;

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
    // Raises the abort flag and replaces a registered backup by a fresh
    // object; a scan that runs keeps the old one, and its reports are
    // dropped from then on.
    void reset(const std::string &key);
    // Lowers the abort flag and starts the registered backup's scan; false
    // when the key is not registered or the backup refuses.
    bool seek(const std::string &key, APP kind, std::string account);
    // Opens every registered folder anew; those that no longer open are dropped.
    void refresh();
    // Forgets every registered backup; a scan that runs keeps its object.
    void clear();

    void init_imsdevice(device_event_function callback, void *key);
    // Appends one entry per connected device.
    void ims_list_devices(std::vector<phone_info> &devices);
    // Backs the device up into root + "/" + udid on a detached thread and
    // returns at once; the thread reports on OP_DEVICE_BACKUP. The future is
    // ready once the backup has reported its outcome and closed its log.
    std::shared_future<void> ims_backup(const std::string &udid, const std::string &root);
    // The backup thread: clears the folder, runs the backuper with the log
    // udid + ".log" in the log folder, reports progress and the outcome.
    void ims_backup_impl(const std::string &udid, const std::string &root);
    // Cancels the backup that runs; nothing when none does.
    void ims_backup_cancel();
    // The device backup that runs, or null.
    std::shared_ptr<quelt::ims::ImsDeviceBackuper> current_backuper() const;

private:
    const std::shared_ptr<report_channel> channel_;
    std::vector<std::string> search_roots_;
    std::string log_dir_;
    backup_map backups_;
    std::shared_ptr<quelt::ims::ImsDeviceBackuper> current_backuper_;
    // Serialises backups_ and current_backuper_; never held while files are read.
    mutable std::mutex lock_;
};

} // namespace details
} // namespace commom

#endif
