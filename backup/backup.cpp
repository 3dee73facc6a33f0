#include "backup.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app_message.h"
#include "backup_files.h"
#include "backup_manage.h"
#include "despatch.h"

namespace commom {
namespace details {

using namespace backup_files;

namespace {

// Tries to enter a folder, and the wait between two.
const int FOLDER_TRIES = 5;
const std::chrono::milliseconds FOLDER_RETRY_WAIT(100);

// Makes folder the current folder: up to 5 tries, 100 ms apart.
void change_folder(const std::filesystem::path &folder)
{
    for (int attempt = 0; attempt < FOLDER_TRIES; ++attempt) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
        if (!error)
            return;
        std::this_thread::sleep_for(FOLDER_RETRY_WAIT);
    }
}

} // namespace

namespace backup_files {

void report(uint32_t operation, uint32_t type, const std::string &msg, double progress)
{
    utils::singleton<backup_manage>::instance_ptr()->despatch(operation, type, msg, "", progress);
}

} // namespace backup_files

backup::backup(std::string dir) : dir(std::move(dir)) {}

bool backup::seek(APP kind, std::string account)
{
    {
        // A scan starts from empty results: readers that ran before are
        // replaced by fresh ones, which the earlier scan no longer sees.
        std::lock_guard<std::mutex> guard(discovery_lock);
        if (kind == APP_ALL && scanned)
            apps.clear();
        init_app_locked();
        scanned = scanned || kind == APP_ALL;
    }
    if (kind != APP_ALL && get_app_count(kind) == 0)
        return false;
    std::promise<void> done;
    {
        std::lock_guard<std::mutex> guard(discovery_lock);
        scan_done = done.get_future().share();
    }
    const uint64_t scan = utils::singleton<report_channel>::instance_ptr()->begin_scan();
    std::thread([self = shared_from_this(), kind, account = std::move(account), scan,
                 done = std::move(done)]() mutable {
        {
            const report_channel::scan_scope scope(scan);
            self->seek_impl(kind, std::move(account));
        }
        // Whoever waits for the end may hold the last other reference.
        self.reset();
        done.set_value();
    }).detach();
    return true;
}

std::shared_future<void> backup::scan_finished()
{
    std::lock_guard<std::mutex> guard(discovery_lock);
    return scan_done;
}

int backup::get_app_count(APP kind)
{
    int count = kind == APP_ALL ? 1 : 0;
    for (const auto &reader : readers()) {
        if (kind == APP_ALL)
            count += reader->step_count();
        else if (get_app_type(reader) == kind)
            return reader->step_count();
    }
    return count;
}

// Every reader runs with an empty account, so the WeChat reader scans all of
// its accounts.
void backup::seek_impl(APP kind, std::string)
{
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    change_folder(dir);
    // Not a failure: the scanned folder goes to the user interface's log on
    // this channel, as it always has.
    report(OP_ITHMB, TYPE_ERROR, dir, 0);
    const int count = get_app_count(kind);
    report(OP_SCAN, TYPE_STARTED, "", 0);
    const double step = 100.0 / count;
    std::future<other_photo_search> photos =
        std::async(std::launch::async, [this, scan = report_channel::reporting_scan()] {
            const report_channel::scan_scope scope(scan);
            return find_other_photos();
        });
    double total = 0;
    for (const auto &reader : readers()) {
        reader->progress_start = total;
        reader->progress_width = step;
        const APP type = get_app_type(reader);
        if (kind != APP_ALL && type != kind)
            continue;
        if (kind == APP_ALL && type == APP_MESSAGE) {
            std::vector<address_detail> contacts;
            list_all_contact(contacts);
            std::static_pointer_cast<app_message>(reader)->contact_list = std::move(contacts);
        }
        {
            std::lock_guard<std::mutex> running(reader->run_lock);
            reader->seek("");
        }
        total += reader->step_count() * step;
    }
    get_other_photo_impl(total, step, photos.get());
    if (!previous.empty())
        change_folder(previous);
    // A scan that could read no manifest ends with the reason, which the
    // user interface shows in place of its results.
    report(OP_SCAN, TYPE_FINISHED, unreadable_manifest(), 0);
}

std::string backup::unreadable_manifest()
{
    std::lock_guard<std::mutex> guard(discovery_lock);
    return apps.empty() ? discovery_failure : "";
}

std::vector<std::shared_ptr<app>> backup::readers()
{
    std::lock_guard<std::mutex> guard(discovery_lock);
    return apps;
}

} // namespace details
} // namespace commom
