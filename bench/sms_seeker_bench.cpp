// Recovers the message history of a generated iOS-like sms.db of about a
// million messages (a fifth of them deleted) and prints wall time, live and
// recovered message counts and peak memory.
//
//   sms_seeker_bench [folder [threads [messages]]]
//
// threads defaults to the readers' count: the cores less two, at least one.
//
// The database is generated into the folder (default: the current one) on
// the first run, in a child process so that its memory is not counted.
#include "SmsFixture.h"
#include "SmsSeeker.h"
#include "SqliteAssistant.h"
#include "Timer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

unsigned defaultThreads()
{
    unsigned cores = std::thread::hardware_concurrency();
    return cores < 3 ? 1 : cores - 2;
}

long long fileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool generate(const std::string &path, unsigned messages)
{
    pid_t child = fork();
    if (child == 0) {
        std::string partial = path + ".part";
        auto content = testsupport::sampleSmsContent(testsupport::SmsDateStyle::Nanoseconds, messages);
        testsupport::writeSmsDb(partial, content);
        _exit(std::rename(partial.c_str(), path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string count(void *db, const char *sql)
{
    auto rows = testsupport::queryRows(db, sql);
    return rows.empty() ? "?" : rows[0];
}

} // namespace

int main(int argc, char **argv)
{
    char cwd[4096];
    std::string folder = argc > 1 ? argv[1] : (getcwd(cwd, sizeof cwd) ? cwd : ".");
    unsigned threads = argc > 2 && *argv[2] ? static_cast<unsigned>(std::atoi(argv[2])) : defaultThreads();
    unsigned messages = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1000000;
    std::string path = folder + "/bench-sms-" + std::to_string(messages) + ".db";

    if (fileSize(path) < 0) {
        std::printf("generating %s ...\n", path.c_str());
        quelt::common::Timer timer;
        if (!generate(path, messages)) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
        std::printf("generated in %s\n", quelt::common::Timer::format(timer.elapsed()).c_str());
    }

    quelt::sqlite::isms::SmsSeeker seeker(path, "", nullptr);
    auto report = [](const char *step) {
        return [step](uint64_t ms, auto...) { std::printf("  %-18s %6llu ms\n", step, static_cast<unsigned long long>(ms)); };
    };
    seeker.registerCallbacksToSelectSmsHandles(nullptr, report("select handles"));
    seeker.registerCallbacksToSeekSmsHandles(nullptr, report("carve handles"));
    seeker.registerCallbacksToSelectSmsMessages(nullptr, report("select messages"));
    seeker.registerCallbacksToSaveSmsMessagesToTargerDb(nullptr, report("save messages"));
    seeker.registerCallbacksToSeekSmsMessages(nullptr, report("carve messages"));
    seeker.registerCallbacksToPostProcess(nullptr, report("post-process"));
    quelt::common::Incident incident;
    quelt::common::Timer timer;
    seeker.seek(threads, incident);
    uint64_t elapsed = timer.elapsed();
    if (!incident.succeeded()) {
        std::fprintf(stderr, "seek failed: %s\n", incident.toString("; ").c_str());
        return 1;
    }
    void *db = seeker.getTargetDb();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    double sizeMb = fileSize(path) / 1048576.0;
    double peakMb = usage.ru_maxrss / 1024.0;
    std::printf("file: %.1f MB, threads: %u\n", sizeMb, threads);
    std::printf("seek: %s\n", quelt::common::Timer::format(elapsed).c_str());
    std::printf("live messages: %s, recovered messages: %s\n",
                count(db, "SELECT count(*) FROM ISMS_Message WHERE obtainWay=1").c_str(),
                count(db, "SELECT count(*) FROM ISMS_Message WHERE obtainWay=2").c_str());
    std::printf("carving: %s, lost pages: %u\n",
                seeker.getCarvingIncident().succeeded() ? "complete" : "failed",
                seeker.getLostPages());
    std::printf("peak RSS: %.1f MB (%.2f x file size)\n", peakMb, peakMb / sizeMb);
    return 0;
}
