#ifndef LOOMFIX_BACKUP_REPORT_CHANNEL_H
#define LOOMFIX_BACKUP_REPORT_CHANNEL_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "despatch.h"
#include "singleton.h"

namespace commom {
namespace details {

// The one channel through which every worker reports to the user interface,
// with the folders and flags the readers share: the temporary folder, the
// folder of the external programs, the exiting and abort flags. Reached
// through commom::utils::singleton<report_channel>::instance_ptr(); the
// catalogue (backup_manage) holds the same object and forwards to it.
class report_channel {
public:
    using notify_function = std::function<void(int operation, int type, double progress,
                                               std::string msg, std::string key)>;
    using receive_function = std::function<void(uint32_t receivedBytes, uint32_t totalBytes)>;

    report_channel() = default;
    report_channel(const report_channel &) = delete;
    report_channel &operator=(const report_channel &) = delete;

    // Hands one report to the notification callback on the calling thread;
    // category reports from TYPE_PROGRESS to TYPE_FINISHED are first mirrored
    // as whole-scan progress on OP_SCAN. A report of a scan that is no longer
    // current is dropped.
    void despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress);

    // Scan identity. Every scan takes a number of its own, and the threads
    // that report for it carry that number (scan_scope); other work reports
    // as NO_SCAN. Only the scan started last is current, until retire_scans.
    static const uint64_t NO_SCAN = 0;
    class scan_scope {
    public:
        explicit scan_scope(uint64_t scan);
        ~scan_scope();
        scan_scope(const scan_scope &) = delete;
        scan_scope &operator=(const scan_scope &) = delete;

    private:
        uint64_t outer_;
    };
    uint64_t begin_scan();
    void retire_scans();
    // The scan the calling thread reports for.
    static uint64_t reporting_scan();
    // True for NO_SCAN and for the scan started last, when not retired.
    bool is_current_scan(uint64_t scan) const;

    // Where the backed-up file fileID is stored in the backup folder dir: flat
    // or under its two-character folder, relative to dir or absolute; empty
    // when it is not there. Only fileIDs of 40 hexadecimal digits that name a
    // regular file resolve.
    static std::string get_file_path(const std::string &dir, const std::string &fileID, bool relative);

    // The callbacks are stored once at start-up, before any worker runs.
    void set_notify_callback(notify_function callback);
    notify_function notify_callback() const;
    void set_receive_callback(receive_function callback);
    receive_function receive_callback() const;

    // Raised once when the application quits; silences despatch.
    bool exiting() const;
    void set_exiting(bool value);
    // Raised when the user leaves a backup, lowered when a scan starts.
    bool abort_flag() const;
    void set_abort_flag(bool value);

    void set_temp_dir(const std::string &path);
    std::string temp_dir() const;
    void set_bin_path(const std::string &path);
    std::string get_bin_path() const;

private:
    std::string temp_dir_;
    std::string bin_path_;
    std::atomic<bool> exiting_{false};
    std::atomic<bool> abort_flag_{false};
    std::atomic<uint64_t> last_scan_{NO_SCAN};
    std::atomic<uint64_t> current_scan_{NO_SCAN};
    notify_function notify_callback_;
    receive_function receive_callback_;
};

} // namespace details
} // namespace commom

#endif
