#include "app.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <thread>

#include "carve/SeekProgressIndicator.h"
#include "common/TimeText.h"
#include "manifest_rows.h"
#include "report_channel.h"
#include "despatch.h"

namespace commom {
namespace details {

namespace {
const double UNIX_TIME_OF_APPLE_EPOCH = 978307200;
const std::chrono::milliseconds POLL_INTERVAL(100);
// Cores left to the rest of the machine while the carver runs.
const unsigned RESERVED_CORES = 2;

// Completes the indicator and joins its poller however the carve ends.
class poller_guard {
public:
    poller_guard(quelt::sqlite::SeekProgressIndicator &indicator, std::thread &poller)
        : indicator_(indicator), poller_(poller)
    {
    }
    ~poller_guard()
    {
        indicator_.complete();
        poller_.join();
    }
    poller_guard(const poller_guard &) = delete;
    poller_guard &operator=(const poller_guard &) = delete;

private:
    quelt::sqlite::SeekProgressIndicator &indicator_;
    std::thread &poller_;
};

// A pair of a file list in the order of its fileID: the fileID's first
// bytes as a number that orders as they do, which settles nearly every
// comparison of a sort without reaching the texts, and the pair's place.
struct file_order {
    uint64_t prefix;
    size_t index;
};

uint64_t order_prefix(const std::string &fileID)
{
    uint64_t prefix = 0;
    for (size_t i = 0; i < sizeof prefix; ++i)
        prefix = prefix << CHAR_BIT | (i < fileID.size() ? static_cast<unsigned char>(fileID[i]) : 0);
    return prefix;
}

} // namespace

void app::add_file(const std::pair<std::string, std::string> &file)
{
    file_map.insert(file);
}

void app::swap_file_map(std::map<std::string, std::string> &files)
{
    file_map.swap(files);
}

std::map<std::string, std::string> app::file_map_of(std::vector<std::pair<std::string, std::string>> files)
{
    std::vector<file_order> order;
    order.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        order.push_back({order_prefix(files[i].first), i});
    // Of the pairs of one fileID the first one listed comes first.
    std::sort(order.begin(), order.end(), [&files](const file_order &a, const file_order &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int text = files[a.index].first.compare(files[b.index].first);
        return text != 0 ? text < 0 : a.index < b.index;
    });
    std::map<std::string, std::string> map;
    for (auto at = order.begin(); at != order.end(); ++at) {
        auto &file = files[at->index];
        // Only a pair whose prefix the one before shares can repeat its
        // fileID: the texts of the others are not read.
        const bool maybeRepeated = at != order.begin() && std::prev(at)->prefix == at->prefix;
        if (!maybeRepeated || map.rbegin()->first != file.first)
            map.emplace_hint(map.end(), std::move(file.first), std::move(file.second));
    }
    return map;
}

void app::reserved() {}

int app::step_count()
{
    return 1;
}

QString app::apple_time_text(double appleSeconds, bool floating)
{
    using quelt::common::TimeText;
    return QString::fromStdString(
        TimeText::ofMagnitude(appleSeconds + UNIX_TIME_OF_APPLE_EPOCH, floating ? TimeText::UTC : TimeText::LOCAL));
}

void app::report_started(uint32_t operation, int step) const
{
    utils::singleton<report_channel>::instance_ptr()->despatch(operation, TYPE_STARTED, "", "",
                                                               progress_start + step * progress_width);
}

void app::report_finished(uint32_t operation, int step) const
{
    utils::singleton<report_channel>::instance_ptr()->despatch(operation, TYPE_FINISHED, "", "",
                                                               progress_start + (step + 1) * progress_width);
}

void app::report(uint32_t operation, uint32_t type, const std::string &msg) const
{
    utils::singleton<report_channel>::instance_ptr()->despatch(operation, type, msg, "", 0);
}

stored_database app::first_database(const std::string &dir) const
{
    const auto isLog = [](const std::pair<const std::string, std::string> &file) {
        const std::string suffix = LOG_SUFFIX;
        const std::string &path = file.second;
        return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    const auto database = std::find_if_not(file_map.begin(), file_map.end(), isLog);
    if (database == file_map.end())
        return {};
    const std::vector<std::string> logs = rows_at(file_map, database->second + LOG_SUFFIX);
    return stored_files(dir, {database->first, logs.empty() ? std::string() : logs.front()});
}

uint32_t app::carve_threads(unsigned cores)
{
    return cores > RESERVED_CORES ? cores - RESERVED_CORES : 1;
}

void app::carve_with_progress(uint32_t operation, quelt::sqlite::SeekProgressIndicator &indicator,
                              const std::function<void()> &carve) const
{
    // The poller reports for the scan the carve belongs to.
    std::thread poller([this, operation, &indicator, scan = report_channel::reporting_scan()] {
        const report_channel::scan_scope scope(scan);
        poll_progress(operation, indicator);
    });
    poller_guard guard(indicator, poller);
    carve();
}

void app::poll_progress(uint32_t operation, const quelt::sqlite::SeekProgressIndicator &indicator) const
{
    const auto channel = utils::singleton<report_channel>::instance_ptr();
    for (;;) {
        std::this_thread::sleep_for(POLL_INTERVAL);
        unsigned total = 0;
        unsigned long long elapsed = 0;
        unsigned done = 0;
        unsigned records = 0;
        bool completed = false;
        indicator.get(total, elapsed, done, records, completed);
        if (completed)
            return;
        // A seeker counts its pages only once it has opened the file: on a
        // large database that takes a while, so an unknown total is no end.
        if (total == 0)
            continue;
        channel->despatch(operation, TYPE_PROGRESS, "", "", progress_start + progress_width * done / total);
    }
}

} // namespace details
} // namespace commom
