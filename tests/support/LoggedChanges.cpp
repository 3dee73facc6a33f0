#include "LoggedChanges.h"

#include "SqliteFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

namespace testsupport {

namespace {

void fail(const std::string &what, sqlite3 *db)
{
    ADD_FAILURE() << what << ": " << (db ? sqlite3_errmsg(db) : "no connection");
    std::abort();
}

void run(sqlite3 *db, const std::vector<std::string> &statements)
{
    for (const std::string &sql : statements) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql, db);
    }
}

// The fixture's pages written through the connection, as SQLite's backup
// copies them: into its file, or into its log.
void copyInto(sqlite3 *db, const std::string &fixture)
{
    sqlite3 *source = nullptr;
    if (sqlite3_open_v2(fixture.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("open " + fixture, source);
    sqlite3_backup *backup = sqlite3_backup_init(db, "main", source, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
        fail("copy " + fixture, db);
    sqlite3_backup_finish(backup);
    sqlite3_close(source);
}

} // namespace

const std::vector<LogCase> &logCases()
{
    static const std::vector<LogCase> cases = {
        {"inserts in the log", LogChange::INSERTS, LogDamage::NONE},
        {"deletes in the log", LogChange::DELETES, LogDamage::NONE},
        {"updates in the log", LogChange::UPDATES, LogDamage::NONE},
        {"a table dropped in the log", LogChange::DROPPED_TABLE, LogDamage::NONE},
        {"every table in the log", LogChange::TABLES_ONLY_IN_LOG, LogDamage::NONE},
        {"the last frame torn", LogChange::INSERTS, LogDamage::TORN_LAST_FRAME},
        {"the last frame cut", LogChange::INSERTS, LogDamage::CUT_LAST_FRAME},
        {"salts that no frame matches", LogChange::INSERTS, LogDamage::CHANGED_SALTS},
    };
    return cases;
}

std::vector<std::string> numbered(const std::string &format, const std::vector<int> &numbers)
{
    std::vector<std::string> sql;
    for (int n : numbers) {
        std::string one = format;
        for (size_t at = one.find("%d"); at != std::string::npos; at = one.find("%d"))
            one.replace(at, 2, std::to_string(n));
        sql.push_back(one);
    }
    return sql;
}

LoggedDatabase writeLogCase(const std::string &folder, const std::string &name, const LoggedChanges &changes,
                            const LogCase &logCase)
{
    LoggedContent content;
    content.pageSize = pageSizeOf(changes.fixture);
    const bool onlyInLog = logCase.change == LogChange::TABLES_ONLY_IN_LOG;
    if (!onlyInLog)
        content.checkpointedPart = [&changes](sqlite3 *db) { copyInto(db, changes.fixture); };
    content.loggedPart = [&changes, &logCase, onlyInLog](sqlite3 *db) {
        if (onlyInLog)
            copyInto(db, changes.fixture);
        switch (logCase.change) {
        case LogChange::INSERTS: run(db, changes.inserts); break;
        case LogChange::DELETES: run(db, changes.deletes); break;
        case LogChange::UPDATES: run(db, changes.updates); break;
        case LogChange::DROPPED_TABLE: run(db, {"DROP TABLE " + changes.droppedTable}); break;
        case LogChange::TABLES_ONLY_IN_LOG: break;
        }
    };
    const LoggedDatabase logged = writeLogged(folder, name, content);
    switch (logCase.damage) {
    case LogDamage::NONE: break;
    case LogDamage::TORN_LAST_FRAME: tearLastFrame(logged.walPath); break;
    case LogDamage::CUT_LAST_FRAME: cutLastFrame(logged.walPath); break;
    case LogDamage::CHANGED_SALTS: changeSalts(logged.walPath); break;
    }
    return logged;
}

} // namespace testsupport
