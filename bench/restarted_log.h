#ifndef LOOMFIX_BENCH_RESTARTED_LOG_H
#define LOOMFIX_BENCH_RESTARTED_LOG_H

// A write-ahead log as a phone leaves one: restarted after a checkpoint, its
// older generation's frames left past the newer ones.
#include <sqlite3.h>

#include <functional>

namespace benchsupport {

// Runs commit(step) for step 0, 1, ... on a connection in write-ahead-log
// mode (autocheckpoint off) until its log holds `frames` frames, restarts
// the log, and commits on until the newer generation holds half as many: the
// older generation's last half is left stale, as long as the newer one. A
// run of commits that write nothing (every row they touch gone) ends a
// generation early.
inline void writeRestartedLog(sqlite3 *db, unsigned frames, const std::function<void(long long)> &commit)
{
    const long long MOST_IDLE_STEPS = 100000;
    int logged = 0;
    sqlite3_wal_hook(
        db,
        [](void *count, sqlite3 *, const char *, int pages) {
            *static_cast<int *>(count) = pages;
            return SQLITE_OK;
        },
        &logged);
    long long step = 0;
    auto generation = [&](unsigned wanted) {
        long long idle = 0;
        while (static_cast<unsigned>(logged) < wanted && idle < MOST_IDLE_STEPS) {
            const int before = logged;
            commit(step++);
            idle = logged == before ? idle + 1 : 0;
        }
    };
    generation(frames);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(RESTART);", nullptr, nullptr, nullptr);
    logged = 0;
    generation(frames / 2);
    sqlite3_wal_hook(db, nullptr, nullptr);
}

} // namespace benchsupport

#endif
