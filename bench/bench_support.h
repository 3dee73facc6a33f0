#ifndef LOOMFIX_BENCH_BENCH_SUPPORT_H
#define LOOMFIX_BENCH_BENCH_SUPPORT_H

// What the benchmarks of a scan share: the sqlite3 shell's read of a
// database, which they are measured against, and a digest of their results.
#include "SmsFixture.h"
#include "common/Incident.h"
#include "common/Timer.h"
#include "sqlite/SqliteAssistant.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace benchsupport {

// Milliseconds the sqlite3 shell takes to run sql on the database, opened
// read-only, its output thrown away; 0 when it cannot be run.
inline uint64_t shellMs(const std::string &path, const std::string &sql)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string db = path;
    std::string statements = sql;
    char program[] = "sqlite3";
    char readOnly[] = "-readonly";
    char *args[] = {program, readOnly, &db[0], &statements[0], nullptr};
    quelt::common::Timer timer;
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawnp(&child, program, &actions, nullptr, args, environ) == 0 &&
                     waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const uint64_t elapsed = timer.elapsed();
    posix_spawn_file_actions_destroy(&actions);
    return ran ? elapsed : 0;
}

// One SELECT of every row of every ordinary table (a full-text index's
// rows are those of its content table).
inline std::string readEveryTable(const std::string &path)
{
    quelt::common::Incident incident;
    void *db = quelt::sqlite::baseapi::SqliteAssistant::openDatabaseReadOnly(path, incident);
    std::string sql;
    for (const std::string &table : testsupport::queryRows(
             db, "SELECT name FROM sqlite_master WHERE type='table' AND sql NOT LIKE 'CREATE VIRTUAL%'"))
        sql += "SELECT * FROM \"" + table + "\";";
    quelt::sqlite::baseapi::SqliteAssistant::closeDatabase(db);
    return sql;
}

// FNV-1a over texts, each closed by a byte no UTF-8 text holds.
class Digest {
public:
    void add(const std::string &text)
    {
        for (unsigned char c : text)
            hash_ = (hash_ ^ c) * 1099511628211ULL;
        hash_ = (hash_ ^ 0xff) * 1099511628211ULL;
    }
    unsigned long long value() const { return hash_; }

private:
    unsigned long long hash_ = 14695981039346656037ULL;
};

} // namespace benchsupport

#endif
