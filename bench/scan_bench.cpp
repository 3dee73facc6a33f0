// A whole backup scan, end to end, through the scan driver as the
// application starts it: a generated backup of a million messages (a fifth of
// them deleted), 50,000 contacts, 10,000 notes, 100,000 Safari visits and
// 20,000 pictures. Prints the scan's time, CPU time and peak memory beside the
// sqlite3 shell reading every table of every database of the backup once
// (to /dev/null) plus every other file read once, each step's time, the
// counts of every category and a digest of the results, so that two builds
// can be compared.
//
//   scan_bench [folder [messages [pictures]]]
//
// The backup is generated into folder/scan-backup-<messages>-<pictures>
// (folder: the current one by default) on the first run, in a child process
// so that its memory is not counted.
#include "WholeScanFixture.h"
#include "backup.h"
#include "backup_manage.h"
#include "bench_support.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using commom::details::backup;
using benchsupport::shellMs;
using quelt::common::Timer;
using Clock = std::chrono::steady_clock;

const char *const COMPLETE = "/generated";
// The databases of the backup, by domain and path.
const std::pair<const char *, const char *> DATABASES[] = {
    {"HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"},
    {"HomeDomain", "Library/SMS/sms.db"},
    {"AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite"},
    {"AppDomain-com.apple.mobilesafari", "Library/Safari/History.db"},
    {"HomeDomain", "Library/Calendar/Calendar.sqlitedb"},
};

const char *const OPERATION_NAMES[] = {
    "device backup", "thumbnails", "messages", "contacts", "QQ", "WeChat", "notes", "Safari",
    "QQ photos", "WeChat photos", "other photos", "manifest", "calendar", "reminders", "note attachments"};

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool generate(const std::string &folder, const testsupport::BackupShape &shape)
{
    pid_t child = fork();
    if (child == 0) {
        testsupport::writeShapedBackup(folder, shape);
        std::ofstream(folder + COMPLETE) << "complete\n";
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           exists(folder + COMPLETE);
}

// Reads every stored file that is not a database once; their count and bytes.
std::pair<size_t, uint64_t> readOtherFiles(const std::string &folder, const std::vector<std::string> &databases)
{
    std::vector<char> buffer(1 << 20);
    size_t files = 0;
    uint64_t bytes = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || entry.path().parent_path() == folder ||
            std::find(databases.begin(), databases.end(), path) != databases.end())
            continue;
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
            bytes += uint64_t(n);
        close(fd);
        ++files;
    }
    return {files, bytes};
}

// When each step started and ended, from the scan's reports.
class StepClock {
public:
    void report(int operation, int type)
    {
        if (operation < 0 || operation >= int(std::size(OPERATION_NAMES)))
            return;
        const std::lock_guard<std::mutex> guard(lock_);
        if (type == commom::details::TYPE_STARTED)
            started_[operation] = Clock::now();
        else if ((type == commom::details::TYPE_FINISHED || type == commom::details::TYPE_ERROR) &&
                 started_.count(operation))
            ended_[operation] = Clock::now();
    }
    void print(Clock::time_point scanStart) const
    {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto ms = [scanStart](Clock::time_point t) {
            return std::chrono::duration<double, std::milli>(t - scanStart).count();
        };
        for (const auto &start : started_) {
            const auto end = ended_.find(start.first);
            if (end == ended_.end())
                continue;
            std::printf("  %-17s %8.0f ms  (from %6.0f to %6.0f ms)\n", OPERATION_NAMES[start.first],
                        ms(end->second) - ms(start.second), ms(start.second), ms(end->second));
        }
    }

private:
    mutable std::mutex lock_;
    std::map<int, Clock::time_point> started_;
    std::map<int, Clock::time_point> ended_;
};

double cpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Reader>
std::shared_ptr<Reader> readerOf(backup &b)
{
    for (const auto &reader : b.apps) {
        if (auto found = std::dynamic_pointer_cast<Reader>(reader))
            return found;
    }
    return nullptr;
}

std::string bytesOf(const QString &text)
{
    return text.toStdString();
}

std::string bytesOf(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// Copies one category out through its accessor and digests each item's text;
// the number of items.
template <typename Item, typename Text>
size_t digestEach(void (backup::*list)(std::vector<Item> &), backup &b, benchsupport::Digest &digest, Text text)
{
    std::vector<Item> items;
    (b.*list)(items);
    for (const Item &item : items)
        digest.add(bytesOf(text(item)));
    return items.size();
}

// Counts and digests every category of the scan's results.
void printResults(backup &b)
{
    using namespace commom::details;
    benchsupport::Digest digest;
    std::vector<address_detail> contacts;
    b.list_all_contact(contacts);
    for (const auto &c : contacts) {
        digest.add(c.first_name + "|" + c.last_name + "|" + c.display_name + "|" + c.organization + "|" +
                   c.email + "|" + std::to_string(c.status));
        for (const auto &phone : c.phones)
            digest.add(phone);
    }
    std::vector<TextmsgDataItem> items;
    b.list_all_message_items(items);
    for (const auto &item : items)
        digest.add(std::to_string(item.handleId) + " " + item.name.toStdString() + " " +
                   item.lastDate.toStdString() + " " + item.countText.toStdString());
    size_t listed = 0;
    if (const auto messages = readerOf<app_message>(b)) {
        for (const auto &group : messages->message_groups) {
            listed += group.second.size();
            for (const auto &message : group.second)
                digest.add(std::to_string(group.first) + " " + std::to_string(message.obtain_way) + " " +
                           message.date + " " + message.content);
        }
    }
    const size_t notes = digestEach(&backup::list_all_notes, b, digest, [](const NotesDataItem &note) {
        return note.title + "|" + note.content + "|" + note.createTime;
    });
    const size_t attachments =
        digestEach(&backup::list_all_notes_attach, b, digest, [](const NotesAttachDataItem &attachment) {
            return attachment.relativePath + "|" + attachment.localPath;
        });
    const size_t visits = digestEach(&backup::list_all_safari, b, digest, [](const SafariDataItem &visit) {
        return visit.title + "|" + visit.url + "|" + visit.visitTime;
    });
    const size_t events = digestEach(&backup::list_all_calendar, b, digest, [](const CalendarDataItem &event) {
        return event.title + "|" + event.description + "|" + event.createTime + "|" + event.startTime + "|" +
               event.endTime;
    });
    const size_t reminders =
        digestEach(&backup::list_all_reminder, b, digest, [](const RemindersDataItem &reminder) {
            return reminder.title + "|" + reminder.description + "|" + reminder.createTime + "|" +
                   reminder.completeTime + (reminder.done ? "|done" : "");
        });
    const size_t thumbnails =
        digestEach(&backup::list_all_ithmbs, b, digest, [](const QByteArray &thumbnail) { return thumbnail; });
    std::map<std::string, std::string> photos;
    b.list_all_otherphotos(photos);
    for (const auto &photo : photos)
        digest.add(photo.first + "|" + photo.second);

    std::printf("contacts: %zu, conversations: %zu, messages listed: %zu, notes: %zu, note attachments: %zu\n",
                contacts.size(), items.size(), listed, notes, attachments);
    std::printf("Safari visits: %zu, events: %zu, reminders: %zu, thumbnails: %zu, other photos: %zu\n",
                visits, events, reminders, thumbnails, photos.size());
    std::printf("digest: %016llx\n", digest.value());
}

} // namespace

int main(int argc, char **argv)
{
    char cwd[4096];
    const std::string base = argc > 1 ? argv[1] : (getcwd(cwd, sizeof cwd) ? cwd : ".");
    testsupport::BackupShape shape;
    shape.messages = argc > 2 ? unsigned(std::atoi(argv[2])) : 1000000;
    shape.contacts = 50000;
    shape.notes = 10000;
    shape.visits = 100000;
    shape.events = 2000;
    shape.pictures = argc > 3 ? unsigned(std::atoi(argv[3])) : 20000;
    shape.pictureWidth = 400;
    const std::string folder =
        base + "/scan-backup-" + std::to_string(shape.messages) + "-" + std::to_string(shape.pictures);

    if (!exists(folder + COMPLETE)) {
        std::filesystem::remove_all(folder);
        std::printf("generating %s ...\n", folder.c_str());
        std::fflush(stdout);
        Timer timer;
        if (!generate(folder, shape)) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
        std::printf("generated in %s\n", Timer::format(timer.elapsed()).c_str());
    }

    // The shell's read: every database, the manifest among them, then every
    // other file once.
    std::vector<std::string> databases{folder + "/Manifest.db"};
    for (const auto &database : DATABASES) {
        const std::string id = testsupport::BackupBuilder::fileId(database.first, database.second);
        databases.push_back(folder + "/" + id.substr(0, 2) + "/" + id);
    }
    uint64_t shell = 0;
    uint64_t databaseBytes = 0;
    std::string shellParts;
    for (const std::string &path : databases) {
        const uint64_t ms = shellMs(path, benchsupport::readEveryTable(path));
        if (ms == 0) {
            std::fprintf(stderr, "the sqlite3 shell could not read %s\n", path.c_str());
            return 1;
        }
        shell += ms;
        databaseBytes += std::filesystem::file_size(path);
        shellParts += " " + std::to_string(ms);
    }
    Timer filesTimer;
    const auto [otherFiles, otherBytes] = readOtherFiles(folder, databases);
    const uint64_t filesMs = filesTimer.elapsed();

    StepClock steps;
    const auto catalogue = commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    catalogue->channel().set_notify_callback(
        [&steps](int operation, int type, double, std::string, std::string) { steps.report(operation, type); });
    const auto b = std::make_shared<backup>(folder);
    const double cpuBefore = cpuSeconds();
    const Clock::time_point start = Clock::now();
    Timer timer;
    if (!b->seek(commom::details::APP_ALL, "")) {
        std::fprintf(stderr, "the scan did not start\n");
        return 1;
    }
    b->scan_finished().wait();
    const uint64_t elapsed = timer.elapsed();
    const double cpu = cpuSeconds() - cpuBefore;
    catalogue->channel().set_notify_callback(nullptr);

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = usage.ru_maxrss / 1024.0;
    const uint64_t read = shell + filesMs;
    std::printf("backup: %.1f MB of databases, %zu other files of %.1f MB\n", databaseBytes / 1048576.0,
                otherFiles, otherBytes / 1048576.0);
    std::printf("whole scan: %s (CPU %.2f s)\n", Timer::format(elapsed).c_str(), cpu);
    std::printf("sqlite3 shell reading every table: %s (ms: manifest, contacts, messages, notes, Safari, "
                "calendar:%s), other files read once: %s\n",
                Timer::format(shell).c_str(), shellParts.c_str(), Timer::format(filesMs).c_str());
    std::printf("scan / read: %.2f\n", double(elapsed) / double(read ? read : 1));
    std::printf("peak RSS: %.1f MB\n", peakMb);
    std::printf("steps:\n");
    steps.print(start);
    std::printf("generated: %u messages (and the fixture's few special rows), %u contacts, %u notes, %u visits "
                "(a tenth untitled), %u pictures\n",
                shape.messages, shape.contacts, shape.notes, shape.visits, shape.pictures);
    printResults(*b);
    return 0;
}
