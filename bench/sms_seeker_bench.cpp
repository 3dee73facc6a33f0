// Recovers the message history of a generated iOS-like sms.db of about a
// million messages (a fifth of them deleted) and prints the time of each
// step and of the whole seek, live and recovered message counts and peak
// memory. For scale it first times the sqlite3 shell printing every row of
// the message table (to /dev/null) and gives the ratio of the two times.
//
//   sms_seeker_bench [folder [threads [messages]]] [--log FRAMES] [--seek-only]
//
// threads defaults to the readers' count: the cores less two, at least one.
// --seek-only leaves the shell out, so that a timer of whole processes can
// set the seek beside the shell run on its own. --log reads the database
// with a write-ahead log of about FRAMES frames beside it (generated once
// too): the file's last checkpoint followed by commits that each delete one
// message or mark one read, as the phone writes them, the log restarted
// halfway as a phone's is (its older generation's last half left stale).
// Steps may overlap: the step times need not add up to the seek's.
//
// The database is generated into the folder (default: the current one) on
// the first run, in a child process so that its memory is not counted.
#include "SmsFixture.h"
#include "restarted_log.h"
#include "sms/SmsSeeker.h"
#include "sqlite/SqliteAssistant.h"
#include "common/Timer.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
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

// The database at path (of `messages` messages) followed by a restarted log
// of about `frames` frames (see writeRestartedLog): written to logged and
// logged + "-wal", copied while the writer is open. Each commit deletes a
// message or marks one read, the messages taken in steps of 97 around
// them all.
bool generateLog(const std::string &path, const std::string &logged, unsigned frames, unsigned messages)
{
    pid_t child = fork();
    if (child == 0) {
        const std::string work = logged + ".part";
        std::remove((work + "-wal").c_str());
        if (std::system(("cp '" + path + "' '" + work + "'").c_str()) != 0)
            _exit(1);
        sqlite3 *db = nullptr;
        if (sqlite3_open(work.c_str(), &db) != SQLITE_OK
            || sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA secure_delete=OFF;",
                            nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        const long long STEP = 97;
        bool failed = false;
        benchsupport::writeRestartedLog(db, frames, [&](long long n) {
            const long long row = 1 + (7 + STEP * n) % std::max<long long>(messages, 1);
            const std::string sql = n % 2 == 0 ? "DELETE FROM message WHERE ROWID = " + std::to_string(row)
                                               : "UPDATE message SET is_read = 1 - is_read WHERE ROWID = "
                    + std::to_string(row);
            failed = failed || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK;
        });
        const bool copied = !failed && std::system(("cp '" + work + "' '" + logged + "' && cp '" + work + "-wal' '"
                                                    + logged + "-wal'").c_str()) == 0;
        sqlite3_close(db);
        std::remove(work.c_str());
        std::remove((work + "-wal").c_str());
        _exit(copied ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Milliseconds the sqlite3 shell takes to print every row of the message
// table to /dev/null; 0 when it cannot be run.
uint64_t shellPrintMs(const std::string &path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string db = path;
    std::string sql = "SELECT * FROM message;";
    char program[] = "sqlite3";
    // Read-only, so that it never checkpoints a log into the file.
    char readOnly[] = "-readonly";
    char *args[] = {program, readOnly, &db[0], &sql[0], nullptr};
    quelt::common::Timer timer;
    pid_t child = 0;
    int status = 0;
    bool ran = posix_spawnp(&child, program, &actions, nullptr, args, environ) == 0 &&
               waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    uint64_t elapsed = timer.elapsed();
    posix_spawn_file_actions_destroy(&actions);
    return ran ? elapsed : 0;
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
    const bool seekOnly = argc > 1 && std::string(argv[argc - 1]) == "--seek-only";
    if (seekOnly)
        --argc;
    unsigned logFrames = 0;
    if (argc > 2 && std::string(argv[argc - 2]) == "--log") {
        logFrames = static_cast<unsigned>(std::atoi(argv[argc - 1]));
        argc -= 2;
    }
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

    std::string walPath;
    if (logFrames > 0) {
        const std::string logged = folder + "/bench-sms-" + std::to_string(messages) + "-log"
            + std::to_string(logFrames) + "-restarted.db";
        if (fileSize(logged + "-wal") < 0 && !generateLog(path, logged, logFrames, messages)) {
            std::fprintf(stderr, "generating the log failed\n");
            return 1;
        }
        path = logged;
        walPath = logged + "-wal";
        std::printf("log: %.1f MB\n", fileSize(walPath) / 1048576.0);
    }
    // The shell reads the pair as SQLite does.
    uint64_t shellMs = seekOnly ? 0 : shellPrintMs(path);

    quelt::sqlite::isms::SmsSeeker seeker(path, "", nullptr, walPath);
    auto report = [](const char *step) {
        return [step](uint64_t ms, auto...) {
            std::printf("  %-22s %6llu ms\n", step, static_cast<unsigned long long>(ms));
        };
    };
    seeker.registerCallbacksToOpenSourceDb(nullptr, report("open source"));
    seeker.registerCallbacksToCreateTargetDb(nullptr, report("create result"));
    seeker.registerCallbacksToOpenDatabase(nullptr, report("open raw file"));
    seeker.registerCallbacksToReadDatabaseData(nullptr, report("read raw file"));
    seeker.registerCallbacksToSelectSmsHandles(nullptr, report("select handles"));
    seeker.registerCallbacksToSeekSmsHandles(nullptr, report("carve handles"));
    seeker.registerCallbacksToSaveSmsHandlesToTargerDb(nullptr, report("save handles"));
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
    if (shellMs == 0)
        std::printf("sqlite3 shell: not run\n");
    else
        std::printf("sqlite3 shell printing the message table: %s (seek / shell: %.2f)\n",
                    quelt::common::Timer::format(shellMs).c_str(),
                    static_cast<double>(elapsed) / static_cast<double>(shellMs));
    std::printf("live messages: %s, recovered messages: %s\n",
                count(db, "SELECT count(*) FROM ISMS_Message WHERE obtainWay=1").c_str(),
                count(db, "SELECT count(*) FROM ISMS_Message WHERE obtainWay=2").c_str());
    std::printf("carving: %s, lost pages: %u\n",
                seeker.getCarvingIncident().succeeded() ? "complete" : "failed",
                seeker.getLostPages());
    std::printf("peak RSS: %.1f MB (%.2f x file size)\n", peakMb, peakMb / sizeMb);
    return 0;
}
