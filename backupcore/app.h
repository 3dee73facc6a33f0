#ifndef LOOMFIX_BACKUP_APP_H
#define LOOMFIX_BACKUP_APP_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QString>

namespace quelt {
namespace sqlite {
class SeekProgressIndicator;
}
} // namespace quelt

namespace commom {
namespace details {

struct stored_database;

// Base of every per-app reader of a backup. The manifest reader fills the file
// map, the scan thread sets the progress share and runs seek, and the backup's
// accessors copy the results out after the reader reported that a step
// finished, while its later steps may still run.
class app {
public:
    app() = default;
    virtual ~app() = default;

    // (fileID, relative path); a fileID already present keeps its first path.
    virtual void add_file(const std::pair<std::string, std::string> &file);
    virtual void swap_file_map(std::map<std::string, std::string> &files);
    // The file map that add_file makes of the (fileID, relative path) pairs
    // one after another, made at once: a domain's files are many, and the
    // map takes them in fileID order at its end.
    static std::map<std::string, std::string> file_map_of(std::vector<std::pair<std::string, std::string>> files);
    virtual void reserved();
    // Scans the reader's files; key names one account for the WeChat reader
    // and is ignored by every other reader.
    virtual void seek(std::string key) = 0;
    virtual int step_count();

    // Local time text "%Y-%m-%d %H:%M:%S" of an Apple time (seconds since
    // 2001-01-01 00:00:00 UTC); a time before 1970 is taken by its absolute
    // value, a time beyond the year 9999 gives an empty text. A floating time
    // (an all-day event's) holds the calendar date and time it was made with
    // as if in UTC, and is shown so in every zone.
    static QString apple_time_text(double appleSeconds, bool floating = false);
    // Carver threads on a machine of this many cores: all but two, at least one.
    static uint32_t carve_threads(unsigned cores);

    double progress_start = 0;
    double progress_width = 0;
    std::map<std::string, std::string> file_map;
    // A copy of a reader has locks of its own.
    struct copyable_mutex : std::mutex {
        copyable_mutex() = default;
        copyable_mutex(const copyable_mutex &) : std::mutex() {}
        copyable_mutex &operator=(const copyable_mutex &) { return *this; }
    };
    // Held by the scan for the whole run of this reader: two scans never run
    // one reader at once. Nothing else waits for it.
    copyable_mutex run_lock;
    // Guards the reader's result containers (each reader names them): held
    // only while one is written or copied, never across a file read or a
    // report, so a copy never waits for the reader's remaining steps.
    mutable copyable_mutex data_lock;

protected:
    // Reports of the reader pattern: step 0 or 1 of the reader's steps, on the
    // step's operation, with an empty key.
    void report_started(uint32_t operation, int step) const;
    void report_finished(uint32_t operation, int step) const;
    void report(uint32_t operation, uint32_t type, const std::string &msg) const;
    // The database of the map, as the manifest reader hands a reader of one
    // database its rows: the stored file of the smallest fileID whose path is
    // no log, and the stored log at that path with LOG_SUFFIX; absolute, an
    // empty path where the map names no such file or the backup does not
    // hold it.
    stored_database first_database(const std::string &dir) const;
    // Runs carve while a second thread reports its progress on operation;
    // the poller is joined even when carve throws.
    void carve_with_progress(uint32_t operation, quelt::sqlite::SeekProgressIndicator &indicator,
                             const std::function<void()> &carve) const;
    // Reports the carve's progress every 100 ms until it has completed; no
    // report while the carver has not counted its pages yet.
    void poll_progress(uint32_t operation, const quelt::sqlite::SeekProgressIndicator &indicator) const;
};

} // namespace details
} // namespace commom

#endif
