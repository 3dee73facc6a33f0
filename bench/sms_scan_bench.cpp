// The messages step of a backup scan, end to end: the reader carves a
// generated iOS-like sms.db of about a million messages (a fifth of them
// deleted) and lists its conversations. Prints the step's time and peak
// memory beside the sqlite3 shell reading every table of the same database
// once (to /dev/null), the number of conversations and messages listed, and
// a digest of the listing so that two builds can be compared.
//
//   sms_scan_bench [folder [messages]]
//
// The backup folder is generated into the folder (default: the current one)
// on the first run, in a child process so that its memory is not counted.
#include "BackupBuilder.h"
#include "SmsFixture.h"
#include "app_message.h"
#include "bench_support.h"
#include "common/Timer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const DOMAIN = "HomeDomain";
const char *const SMS_DB = "Library/SMS/sms.db";

long long fileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool generate(const std::string &folder, const std::string &path, unsigned messages)
{
    pid_t child = fork();
    if (child == 0) {
        mkdir(folder.c_str(), 0755);
        const std::string partial = path + ".part";
        testsupport::writeSmsDb(partial, testsupport::sampleSmsContent(testsupport::SmsDateStyle::Nanoseconds,
                                                                       messages));
        _exit(std::rename(partial.c_str(), path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    char cwd[4096];
    const std::string base = argc > 1 ? argv[1] : (getcwd(cwd, sizeof cwd) ? cwd : ".");
    const unsigned messages = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1000000;
    const std::string folder = base + "/bench-scan-" + std::to_string(messages);
    const std::string fileId = testsupport::BackupBuilder::fileId(DOMAIN, SMS_DB);
    const std::string path = folder + "/" + fileId;

    if (fileSize(path) < 0) {
        std::printf("generating %s ...\n", path.c_str());
        quelt::common::Timer timer;
        if (!generate(folder, path, messages)) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
        std::printf("generated in %s\n", quelt::common::Timer::format(timer.elapsed()).c_str());
    }
    const uint64_t shell = benchsupport::shellMs(path, benchsupport::readEveryTable(path));

    commom::details::app_message reader(folder);
    std::map<std::string, std::string> files{{fileId, SMS_DB}};
    reader.swap_file_map(files);
    quelt::common::Timer timer;
    reader.seek("");
    const uint64_t elapsed = timer.elapsed();

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double sizeMb = fileSize(path) / 1048576.0;
    const double peakMb = usage.ru_maxrss / 1024.0;
    size_t listed = 0;
    benchsupport::Digest digest;
    for (const auto &item : reader.message_items)
        digest.add(std::to_string(item.handleId) + " " + item.name.toStdString() + " " +
                   item.lastDate.toStdString() + " " + item.countText.toStdString());
    for (const auto &group : reader.message_groups) {
        listed += group.second.size();
        for (const auto &message : group.second)
            digest.add(std::to_string(group.first) + " " + std::to_string(message.obtain_way) + " " + message.date +
                       " " + message.content);
    }
    std::printf("sms.db: %.1f MB\n", sizeMb);
    std::printf("messages step: %s\n", quelt::common::Timer::format(elapsed).c_str());
    if (shell == 0)
        std::printf("sqlite3 shell: not run\n");
    else
        std::printf("sqlite3 shell reading every table: %s (step / shell: %.2f)\n",
                    quelt::common::Timer::format(shell).c_str(),
                    static_cast<double>(elapsed) / static_cast<double>(shell));
    std::printf("conversations: %zu, messages listed: %zu, digest: %016llx\n", reader.message_items.size(), listed,
                digest.value());
    std::printf("peak RSS: %.1f MB (%.2f x sms.db)\n", peakMb, peakMb / sizeMb);
    return 0;
}
