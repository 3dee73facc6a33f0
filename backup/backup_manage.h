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

namespace quelt {
namespace ims {
class ImsDeviceBackuper;
}
} // namespace quelt

namespace commom {
namespace details {

class backup;

// The process-wide catalogue of backups and the one channel through which every
// worker reports to the user interface. Reached only through
// commom::utils::singleton<backup_manage>::instance_ptr().
class backup_manage {
public:
    using notify_function = std::function<void(int operation, int type, double progress,
                                               std::string msg, std::string key)>;
    using receive_function = std::function<void(uint32_t receivedBytes, uint32_t totalBytes)>;

    backup_manage() = default;
    backup_manage(const backup_manage &) = delete;
    backup_manage &operator=(const backup_manage &) = delete;

    void init(const std::vector<std::string> &roots, const std::string &temp);
    void set_bin_path(const std::string &path);
    std::string get_bin_path() const;

    // Where the backed-up file fileID is stored in the backup folder dir: flat
    // or under its two-character folder, relative to dir or absolute; empty
    // when it is not there. Only fileIDs of 40 hexadecimal digits that name a
    // regular file resolve.
    static std::string get_file_path(const std::string &dir, const std::string &fileID, bool relative);

    // Hands one report to notify_callback on the calling thread; category
    // reports of type 0 to 2 are first mirrored as whole-scan progress.
    void despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress);

    std::vector<std::string> search_roots;
    std::string temp_dir;
    std::string bin_path;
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
