#include "report_channel.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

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

thread_local uint64_t scan_of_thread = report_channel::NO_SCAN;

} // namespace

report_channel::scan_scope::scan_scope(uint64_t scan) : outer_(scan_of_thread)
{
    scan_of_thread = scan;
}

report_channel::scan_scope::~scan_scope()
{
    scan_of_thread = outer_;
}

uint64_t report_channel::begin_scan()
{
    const uint64_t scan = ++last_scan_;
    current_scan_ = scan;
    return scan;
}

void report_channel::retire_scans()
{
    current_scan_ = NO_SCAN;
}

uint64_t report_channel::reporting_scan()
{
    return scan_of_thread;
}

bool report_channel::is_current_scan(uint64_t scan) const
{
    return scan == NO_SCAN || scan == current_scan_;
}

std::string report_channel::get_file_path(const std::string &dir, const std::string &fileID, bool relative)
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

void report_channel::despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress)
{
    if (exiting_ || !notify_callback_ || !is_current_scan(scan_of_thread))
        return;
    const bool unmirrored = operation <= OP_LAST && ((UNMIRRORED_OPERATIONS >> operation) & 1);
    if (!unmirrored && type <= TYPE_FINISHED)
        notify_callback_(OP_SCAN, TYPE_PROGRESS, progress, msg, key);
    notify_callback_(int(operation), int(type), progress, msg, key);
}

void report_channel::set_notify_callback(notify_function callback)
{
    notify_callback_ = std::move(callback);
}

report_channel::notify_function report_channel::notify_callback() const
{
    return notify_callback_;
}

void report_channel::set_receive_callback(receive_function callback)
{
    receive_callback_ = std::move(callback);
}

report_channel::receive_function report_channel::receive_callback() const
{
    return receive_callback_;
}

bool report_channel::exiting() const
{
    return exiting_;
}

void report_channel::set_exiting(bool value)
{
    exiting_ = value;
}

bool report_channel::abort_flag() const
{
    return abort_flag_;
}

void report_channel::set_abort_flag(bool value)
{
    abort_flag_ = value;
}

void report_channel::set_temp_dir(const std::string &path)
{
    temp_dir_ = path;
}

std::string report_channel::temp_dir() const
{
    return temp_dir_;
}

void report_channel::set_bin_path(const std::string &path)
{
    bin_path_ = path;
}

std::string report_channel::get_bin_path() const
{
    return bin_path_;
}

} // namespace details
} // namespace commom
