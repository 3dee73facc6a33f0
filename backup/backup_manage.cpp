#include "backup_manage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace commom {
namespace details {

namespace {

// A manifest's fileID is a SHA-1 in hexadecimal; anything else (a "/", a "..")
// must never become part of a path.
bool is_file_id(const std::string &fileID)
{
    return fileID.size() == 40 &&
           std::all_of(fileID.begin(), fileID.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool is_regular_file(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Operations whose reports are never mirrored on OP_SCAN: 0 and 16 to 21.
const uint32_t UNMIRRORED_OPERATIONS = 0x3F0001;

} // namespace

void backup_manage::init(const std::vector<std::string> &roots, const std::string &temp)
{
    search_roots = roots;
    temp_dir = temp;
}

void backup_manage::set_bin_path(const std::string &path)
{
    bin_path = path;
}

std::string backup_manage::get_bin_path() const
{
    return bin_path;
}

std::string backup_manage::get_file_path(const std::string &dir, const std::string &fileID, bool relative)
{
    if (!is_file_id(fileID))
        return "";
    for (const std::string &stored : {fileID, fileID.substr(0, 2) + "/" + fileID}) {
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
    const bool unmirrored = operation <= 21 && ((UNMIRRORED_OPERATIONS >> operation) & 1);
    if (!unmirrored && type <= TYPE_FINISHED)
        notify_callback(OP_SCAN, TYPE_PROGRESS, progress, msg, key);
    notify_callback(int(operation), int(type), progress, msg, key);
}

} // namespace details
} // namespace commom
