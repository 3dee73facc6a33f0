// The WeChat recovery program on a big account: generates once (cached in
// the build folder) an MM.sqlite of about 300 MB whose chat tables lost a
// fifth of their messages, then runs sw with 6 carving threads as the
// application does and reports its wall time, peak memory and the machine's
// load, beside the sqlite3 shell's read of every chat table of the same
// file and the ratio of the two, and a digest of the result's content.
// With --damaged it runs on a copy (also cached) in which the header of the
// middle leaf of every chat table is overwritten: every table's read stops
// halfway, and the carver reads the rest of its live rows. With --log it
// runs on a copy (also cached) beside which lies a write-ahead log of about
// FRAMES frames, restarted as a phone leaves one (its older generation's last
// half stale past the newer one): commits that each delete one message of a
// chat in turn.
//
//   sw_bench [threads] [--damaged] [--log FRAMES]
#include "restarted_log.h"

#include <sqlite3.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

const char *const FOLDER = LOOMFIX_BENCH_CACHE "/sw_bench_account";
const char *const DAMAGED_FOLDER = LOOMFIX_BENCH_CACHE "/sw_bench_damaged";
const int CHATS = 300;
const long long TARGET_BYTES = 300LL * 1024 * 1024;
const int DELETED_ONE_IN = 5;
const unsigned PAGE_SIZE = 4096;
const unsigned DEFAULT_THREADS = 6;

const char *const WORDS[] = {"好的", "晚上", "吃饭", "明天", "见面", "hello", "meeting", "photo", "哈哈", "路上",
                             "ok", "thanks", "下班", "weekend", "电影", "coffee"};

long long fileSize(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

void exec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.substr(0, 80).c_str(), error ? error : "?");
        std::exit(1);
    }
}

// Chats of a few hundred contacts, about 150 bytes a message, filled in
// turn until the file reaches the target size; then every fifth message of
// every chat is deleted.
void generate(const std::string &path)
{
    std::remove(path.c_str());
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "PRAGMA page_size=" + std::to_string(PAGE_SIZE) +
                 "; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF; PRAGMA journal_mode=DELETE; "
                 "PRAGMA synchronous=OFF; BEGIN");
    std::vector<sqlite3_stmt *> inserts;
    for (int c = 0; c < CHATS; ++c) {
        char table[64];
        std::snprintf(table, sizeof table, "Chat_%032x", c * 2654435761u);
        exec(db, std::string("CREATE TABLE ") + table +
                     " (TableVer INTEGER DEFAULT 1, MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, MesSvrID INTEGER "
                     "DEFAULT 0, CreateTime INTEGER DEFAULT 0, Message TEXT, Status INTEGER DEFAULT 0, ImgStatus "
                     "INTEGER DEFAULT 0, Type INTEGER, Des INTEGER)");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db,
                           (std::string("INSERT INTO ") + table +
                            " (TableVer, MesSvrID, CreateTime, Message, Status, ImgStatus, Type, Des) "
                            "VALUES (1, ?, ?, ?, 2, 0, 1, ?)")
                               .c_str(),
                           -1, &insert, nullptr);
        inserts.push_back(insert);
    }
    unsigned long long seed = 88172645463325252ULL;
    long long written = 0;
    for (long long n = 0; written < TARGET_BYTES; ++n) {
        std::string text;
        while (text.size() < 120) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            text += WORDS[seed % (sizeof WORDS / sizeof *WORDS)];
            text += ' ';
        }
        text += std::to_string(n);
        sqlite3_stmt *insert = inserts[static_cast<size_t>(n % CHATS)];
        sqlite3_bind_int64(insert, 1, 6000000000000000000LL + n);
        sqlite3_bind_int64(insert, 2, 1500000000 + n * 7);
        sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, static_cast<long long>(seed & 1));
        sqlite3_step(insert);
        sqlite3_reset(insert);
        written += static_cast<long long>(text.size()) + 40;
    }
    for (sqlite3_stmt *insert : inserts)
        sqlite3_finalize(insert);
    exec(db, "COMMIT; BEGIN");
    for (int c = 0; c < CHATS; ++c) {
        char table[64];
        std::snprintf(table, sizeof table, "Chat_%032x", c * 2654435761u);
        exec(db, std::string("DELETE FROM ") + table + " WHERE MesLocalID % " + std::to_string(DELETED_ONE_IN) +
                     " = 0");
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Copies the account's MM.sqlite to copy with the page type of the middle
// leaf of every chat table overwritten.
void damageCopy(const std::string &mm, const std::string &copy)
{
    const char NO_PAGE_TYPE = '\xFF';
    std::map<std::string, std::vector<long long>> leaves;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(mm.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, pageno FROM dbstat WHERE pagetype = 'leaf' AND name LIKE 'Chat_%' "
                           "ORDER BY name, path", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        leaves[reinterpret_cast<const char *>(sqlite3_column_text(rows, 0))].push_back(sqlite3_column_int64(rows, 1));
    sqlite3_finalize(rows);
    sqlite3_close(db);
    {
        std::ifstream in(mm, std::ios::binary);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    std::fstream out(copy, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto &table : leaves) {
        out.seekp((table.second[table.second.size() / 2] - 1) * PAGE_SIZE);
        out.put(NO_PAGE_TYPE);
    }
}

// Copies the account's MM.sqlite to copy, with beside it a restarted log of
// about `frames` frames (see writeRestartedLog) of commits that each delete
// one message.
void loggedCopy(const std::string &mm, const std::string &copy, unsigned frames)
{
    const std::string work = copy + ".part";
    std::remove((work + "-wal").c_str());
    {
        std::ifstream in(mm, std::ios::binary);
        std::ofstream out(work, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    sqlite3 *db = nullptr;
    sqlite3_open(work.c_str(), &db);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA secure_delete=OFF;");
    benchsupport::writeRestartedLog(db, frames, [db](long long n) {
        char table[64];
        std::snprintf(table, sizeof table, "Chat_%032x", static_cast<int>(n % CHATS) * 2654435761u);
        exec(db, std::string("DELETE FROM ") + table + " WHERE MesLocalID = " + std::to_string(3 + n / CHATS * 7));
    });
    for (const char *suffix : {"", "-wal"}) {
        std::ifstream in(work + suffix, std::ios::binary);
        std::ofstream out(copy + suffix, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    sqlite3_close(db);
    std::remove(work.c_str());
    std::remove((work + "-wal").c_str());
}

// Seconds the sqlite3 shell takes to read every row of every chat table
// (output thrown away); negative when it cannot be run.
double shellReadSeconds(const std::string &mm, const std::string &folder)
{
    const std::string script = folder + "/read_chats.sql";
    {
        std::FILE *out = std::fopen(script.c_str(), "w");
        if (!out)
            return -1;
        for (int c = 0; c < CHATS; ++c)
            std::fprintf(out, "SELECT * FROM Chat_%032x;\n", c * 2654435761u);
        std::fclose(out);
    }
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("sqlite3 -readonly " + mm + " < " + script + " > /dev/null").c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    unsigned threads = DEFAULT_THREADS;
    bool damaged = false;
    unsigned logFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--damaged") == 0)
            damaged = true;
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            logFrames = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            threads = static_cast<unsigned>(std::atoi(argv[i]));
    }
    const std::string whole = std::string(FOLDER) + "/MM.sqlite";
    mkdir(FOLDER, 0755);
    if (fileSize(whole) < TARGET_BYTES / 2) {
        std::printf("generating %s ...\n", whole.c_str());
        generate(whole);
    }
    const std::string folder = damaged ? DAMAGED_FOLDER
        : logFrames > 0              ? std::string(FOLDER) + "_restarted_log" + std::to_string(logFrames)
                                     : FOLDER;
    const std::string mm = folder + "/MM.sqlite";
    if (damaged && fileSize(mm) != fileSize(whole)) {
        mkdir(folder.c_str(), 0755);
        std::printf("damaging a copy in %s ...\n", mm.c_str());
        damageCopy(whole, mm);
    }
    if (logFrames > 0 && fileSize(mm + "-wal") < 0) {
        mkdir(folder.c_str(), 0755);
        std::printf("writing a copy with a log in %s ...\n", mm.c_str());
        loggedCopy(whole, mm, logFrames);
    }
    if (logFrames > 0)
        std::printf("log: %.1f MB\n", static_cast<double>(fileSize(mm + "-wal")) / (1024 * 1024));
    const double sizeMb = static_cast<double>(fileSize(mm)) / (1024 * 1024);

    const std::string threadText = std::to_string(threads);
    std::vector<std::string> words = {SW_PROGRAM, "-t", threadText, "-d", folder, "-o", folder, "-f",
                                      "target.sqlite"};
    std::vector<char *> argvOfSw;
    for (std::string &word : words)
        argvOfSw.push_back(&word[0]);
    argvOfSw.push_back(nullptr);

    std::system("uptime");
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, SW_PROGRAM, nullptr, nullptr, argvOfSw.data(), environ) != 0)
        return 1;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("sw failed\n");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::system("uptime");

    const double shell = shellReadSeconds(whole, FOLDER);
    std::system("uptime");

    const double peakMb = usage.ru_maxrss / 1024.0;
    std::printf("MM.sqlite: %.1f MB, %u threads\n", sizeMb, threads);
    std::printf("sw: %.2f s wall, %.2f s user, %.2f s system\n", seconds,
                usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6);
    if (shell > 0)
        std::printf("sqlite3 shell's read of the chat tables: %.2f s; sw takes %.2f times that\n", shell,
                    seconds / shell);
    std::printf("peak RSS: %.1f MB (%.2f x input)\n", peakMb, peakMb / sizeMb);
    const std::string result = folder + "/target.sqlite.db";
    std::system(("sqlite3 " + result + " \"SELECT obtainWay, count(*) FROM WC_Chat GROUP BY 1; "
                                       "SELECT 'lost', count(*) FROM WC_LostFriendChat\"")
                    .c_str());
    // Every row of the four tables in row order, and the schema with its
    // indexes: equal digests are equal results.
    std::printf("result digest: ");
    std::fflush(stdout);
    std::system(("sqlite3 " + result + " \"SELECT type, name, sql FROM sqlite_master ORDER BY name; "
                                       "SELECT rowid, * FROM WC_Friend ORDER BY rowid; "
                                       "SELECT rowid, * FROM WC_ChatRoom ORDER BY rowid; "
                                       "SELECT rowid, * FROM WC_Chat ORDER BY rowid; "
                                       "SELECT rowid, * FROM WC_LostFriendChat ORDER BY rowid\" | md5sum")
                    .c_str());
    return 0;
}
