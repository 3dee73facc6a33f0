// The catalogue members that the readers use: the notification channel, the
// file lookup and the folder of the external programs. They live in the
// backup core, below the chat-app readers; the catalogue's other members
// (backups, devices) are defined by the backup library above them.
#include "backup_manage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "despatch.h"

namespace commom {
namespace details {

namespace {

// A manifest's fileID is a SHA-1 in hexadecimal; anything else (a "/", a "..")
// must never become part of a path.
const size_t FILE_ID_LENGTH = 40;
const size_t FILE_ID_FOLDER_LENGTH = 2;

bool is_file_id(const std::string &fileID)
{
    return fileID.size() == FILE_ID_LENGTH &&
           std::all_of(fileID.begin(), fileID.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool is_regular_file(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr uint32_t bit(despatch_operation operation)
{
    return uint32_t(1) << operation;
}

// Reports that are no step of a scan and never mirrored on OP_SCAN.
const uint32_t UNMIRRORED_OPERATIONS = bit(OP_DEVICE_BACKUP) | bit(OP_WCHAT_FRIEND_HEADIMG) |
                                       bit(OP_MQQ_FRIEND_HEADIMG) | bit(OP_SCAN) | bit(OP_WCHAT_HEADIMG) |
                                       bit(OP_MQQ_HEADIMG) | bit(OP_WCHAT_PROGRESS);

} // namespace

void backup_manage::set_bin_path(const std::string &path)
{
    bin_path = path;
}

std::string backup_manage::get_bin_path() const
{
    return bin_path;
}

void backup_manage::set_log_dir(const std::string &path)
{
    log_dir = path;
}

std::string backup_manage::get_file_path(const std::string &dir, const std::string &fileID, bool relative)
{
    if (!is_file_id(fileID))
        return "";
    for (const std::string &stored : {fileID, fileID.substr(0, FILE_ID_FOLDER_LENGTH) + "/" + fileID}) {
        const std::string path = dir + "/" + stored;
        if (is_regular_file(path))
            return relative ? stored : std::filesystem::absolute(path).string();
    }
    return "";
}

void backup_manage::despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress)
{
    if (exiting || !notify_callback)
        return;
    const bool unmirrored = operation <= OP_LAST && ((UNMIRRORED_OPERATIONS >> operation) & 1);
    if (!unmirrored && type <= TYPE_FINISHED)
        notify_callback(OP_SCAN, TYPE_PROGRESS, progress, msg, key);
    notify_callback(int(operation), int(type), progress, msg, key);
}

} // namespace details
} // namespace commom
