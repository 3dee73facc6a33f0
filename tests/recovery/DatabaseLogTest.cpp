// The database read with its write-ahead log: the page image SQLite reads,
// the superseded versions of pages, and what SQLite reads of the pair.
#include "carve/Database.h"
#include "carve/WriteAheadLog.h"

#include "CarveKit.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using quelt::common::Incident;
using quelt::sqlite::Database;
using quelt::sqlite::WriteAheadLog;
using namespace testsupport;

namespace {

const unsigned PAGE_SIZE = 1024;
const size_t WRITE_VERSION = 18;
const size_t READ_VERSION = 19;

void exec(sqlite3 *db, const std::string &sql)
{
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
}

// Rows 1 to 40 checkpointed; then rows 5 to 14 deleted, 12 added and row
// 20 changed, each its own commit, in the log.
LoggedContent changedInTheLog()
{
    LoggedContent content;
    content.pageSize = PAGE_SIZE;
    content.checkpointedPart = [](sqlite3 *db) {
        exec(db, "CREATE TABLE item (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT)");
        for (int i = 1; i <= 40; ++i)
            exec(db, "INSERT INTO item (body) VALUES ('row " + std::to_string(i) + " of the checkpointed file')");
    };
    content.loggedPart = [](sqlite3 *db) {
        exec(db, "DELETE FROM item WHERE id BETWEEN 5 AND 14");
        for (int i = 1; i <= 12; ++i)
            exec(db, "INSERT INTO item (body) VALUES ('row " + std::to_string(40 + i) + " of the log')");
        exec(db, "UPDATE item SET body = 'row 20, changed in the log' WHERE id = 20");
    };
    return content;
}

// The image as SQLite's checkpoint writes it into the file: the same pages,
// but for the file format the image gives for its read from memory.
std::string asCheckpointed(std::string image)
{
    image[WRITE_VERSION] = image[READ_VERSION] = 2;
    return image;
}

std::string imageOf(Database &database)
{
    Incident incident;
    std::shared_ptr<char> data = database.getData(incident);
    EXPECT_TRUE(incident.succeeded()) << incident.getMessage();
    return data ? std::string(data.get(), static_cast<size_t>(database.getPages()) * database.getPageSize()) : "";
}

std::vector<std::string> bodies(sqlite3 *db)
{
    std::vector<std::string> rows;
    sqlite3_stmt *statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT id || ':' || body FROM item ORDER BY id", -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.push_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return rows;
}

TEST(DatabaseLog, TheImageIsWhatSQLitesCheckpointWritesAndTheReadIsSQLitesReadOfThePair)
{
    TempDir dir;
    const LoggedDatabase logged = writeLogged(dir.path(), "item.db", changedInTheLog());
    Database database;
    Incident incident;
    database.open(logged.path, logged.walPath, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
    EXPECT_TRUE(database.readsLog());
    EXPECT_TRUE(database.getLogIncident().succeeded());
    const std::string image = imageOf(database);
    EXPECT_EQ(asCheckpointed(image), readFile(logged.checkpointed));
    // A page read alone is the image's too.
    std::string page(PAGE_SIZE, '\0');
    for (unsigned n = 2; n <= database.getPages(); ++n) {
        database.readPage(n, &page[0], incident);
        EXPECT_EQ(page, image.substr(static_cast<size_t>(n - 1) * PAGE_SIZE, PAGE_SIZE)) << n;
    }

    auto connection = database.connect(incident);
    ASSERT_TRUE(connection) << incident.getMessage();
    PairRead pair(logged.path, logged.walPath);
    EXPECT_EQ(bodies(connection.get()), bodies(pair.db()));
    EXPECT_EQ(bodies(connection.get()).size(), 42u);
}

TEST(DatabaseLog, SupersededVersionsHoldTheRowsTheLogDeletedEachVersionOnce)
{
    TempDir dir;
    const LoggedDatabase logged = writeLogged(dir.path(), "item.db", changedInTheLog());
    Database database;
    Incident incident;
    database.open(logged.path, logged.walPath, incident);
    const std::string image = imageOf(database);
    ASSERT_GT(database.getSupersededPages(), 0u);
    Incident loaded;
    const char *data = database.getData(loaded).get();
    std::string versions(data + image.size(), static_cast<size_t>(database.getSupersededPages()) * PAGE_SIZE);
    // The checkpointed file's leaves held rows 5 to 14 live; the log's
    // commits rewrote them.
    for (int i = 5; i <= 14; ++i)
        EXPECT_NE(versions.find("row " + std::to_string(i) + " of the checkpointed file"), std::string::npos) << i;
    for (unsigned slot = 0; slot < database.getSupersededPages(); ++slot) {
        const unsigned page = database.getSupersededPageNumber(slot);
        ASSERT_GE(page, 1u);
        const std::string version = versions.substr(static_cast<size_t>(slot) * PAGE_SIZE, PAGE_SIZE);
        if (page <= database.getPages()) {
            EXPECT_NE(version, image.substr(static_cast<size_t>(page - 1) * PAGE_SIZE, PAGE_SIZE)) << slot;
        }
        for (unsigned other = 0; other < slot; ++other) {
            if (database.getSupersededPageNumber(other) == page) {
                EXPECT_NE(version, versions.substr(static_cast<size_t>(other) * PAGE_SIZE, PAGE_SIZE)) << slot;
            }
        }
    }
}

TEST(DatabaseLog, TablesThatLiveOnlyInTheLogAreRead)
{
    TempDir dir;
    LoggedContent content = changedInTheLog();
    auto both = [first = content.checkpointedPart, then = content.loggedPart](sqlite3 *db) {
        first(db);
        then(db);
    };
    content.checkpointedPart = nullptr;
    content.loggedPart = both;
    const LoggedDatabase logged = writeLogged(dir.path(), "item.db", content);
    ASSERT_EQ(readFile(logged.path).size(), PAGE_SIZE);
    Database database;
    Incident incident;
    database.open(logged.path, logged.walPath, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
    EXPECT_EQ(asCheckpointed(imageOf(database)), readFile(logged.checkpointed));
    auto connection = database.connect(incident);
    ASSERT_TRUE(connection) << incident.getMessage();
    EXPECT_EQ(bodies(connection.get()).size(), 42u);
}

TEST(DatabaseLog, FramesPastTheLastValidCommitAreNotAppliedButSaidAndKeptAsVersions)
{
    struct Case {
        const char *name;
        void (*damage)(const std::string &);
        size_t rows; // SQLite's read of the pair
    };
    // The last commit, the change of row 20, is lost to a torn or cut
    // frame; to the salts, every commit.
    const Case cases[] = {{"torn last frame", tearLastFrame, 42}, {"cut last frame", cutLastFrame, 42},
                          {"wrong salts", changeSalts, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const LoggedDatabase logged = writeLogged(dir.path(), "item.db", changedInTheLog());
        c.damage(logged.walPath);
        PairRead pair(logged.path, logged.walPath);
        Database database;
        Incident incident;
        database.open(logged.path, logged.walPath, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        EXPECT_FALSE(database.getLogIncident().succeeded());
        EXPECT_NE(database.getLogIncident().getMessage().find(logged.walPath), std::string::npos);
        auto connection = database.connect(incident);
        ASSERT_TRUE(connection) << incident.getMessage();
        EXPECT_EQ(bodies(connection.get()), bodies(pair.db()));
        EXPECT_EQ(bodies(pair.db()).size(), c.rows);
        for (const std::string &row : bodies(pair.db()))
            EXPECT_EQ(row.find("changed in the log"), std::string::npos);
    }
}

// The pages the superseded versions were, in their order.
std::vector<unsigned> supersededPages(const LoggedDatabase &logged)
{
    Database database;
    Incident incident;
    database.open(logged.path, logged.walPath, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.getMessage();
    std::vector<unsigned> pages;
    for (unsigned slot = 0; slot < database.getSupersededPages(); ++slot)
        pages.push_back(database.getSupersededPageNumber(slot));
    return pages;
}

// A damaged header field of the log, or of a frame past the frames SQLite
// applies, leaves each frame a version of the page it was: by the file's
// page size where the log header's is damaged, and by the page number its
// checksums hold for where its own is.
TEST(DatabaseLog, FramesKeepTheirPagesWhereTheirHeadersAreDamaged)
{
    const size_t LOG_PAGE_SIZE_AT = 8;
    const size_t FRAME_BYTES = WriteAheadLog::FRAME_HEADER_BYTES + PAGE_SIZE;
    TempDir dir;
    const LoggedDatabase logged = writeLogged(dir.path(), "item.db", changedInTheLog());
    const std::string log = readFile(logged.walPath);
    const size_t frames = (log.size() - WriteAheadLog::HEADER_BYTES) / FRAME_BYTES;
    ASSERT_GT(frames, 2u);
    changeSalts(logged.walPath);
    const std::vector<unsigned> asWritten = supersededPages(logged);
    ASSERT_EQ(asWritten.size(), frames);

    std::string damaged = log;
    damaged[LOG_PAGE_SIZE_AT + 2] ^= 0x10;
    writeFile(logged.walPath, damaged);
    EXPECT_EQ(supersededPages(logged), asWritten) << "the log header's page size damaged";

    // The middle frame's page number made one past the file's pages, beside
    // a byte of its checksums changed instead: SQLite applies the frames
    // before it in both, and the same versions are left.
    const size_t at = WriteAheadLog::HEADER_BYTES + frames / 2 * FRAME_BYTES;
    const size_t FRAME_SUMS_AT = 16;
    damaged = log;
    damaged[at + FRAME_SUMS_AT] ^= 0x01;
    writeFile(logged.walPath, damaged);
    const std::vector<unsigned> sumDamaged = supersededPages(logged);
    damaged = log;
    damaged[at + 2] ^= 0x01;
    writeFile(logged.walPath, damaged);
    EXPECT_EQ(supersededPages(logged), sumDamaged) << "the page number of frame " << frames / 2 << " damaged";
}

TEST(DatabaseLog, WithoutALogTheFileIsReadAsBefore)
{
    TempDir dir;
    const LoggedDatabase logged = writeLogged(dir.path(), "item.db", changedInTheLog());
    for (const std::string &wal : {std::string(), dir.file("absent-wal")}) {
        Database database;
        Incident incident;
        database.open(logged.path, wal, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        EXPECT_FALSE(database.readsLog());
        EXPECT_EQ(database.getSupersededPages(), 0u);
        EXPECT_EQ(imageOf(database), readFile(logged.path));
    }
}

// By the body each record holds, how often it was carved live and deleted.
struct Found {
    int live = 0;
    int deleted = 0;
};
std::map<std::string, Found> carvedBodies(const std::string &path, const std::string &walPath)
{
    const CarveResult carved = carve(path, "CREATE TABLE item (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT)",
                                     false, 2, walPath);
    EXPECT_EQ(carved.failure, "");
    std::map<std::string, Found> found;
    for (const quelt::sqlite::Record &record : carved.records) {
        auto body = record.getFieldValueByFieldName("body");
        if (!body || !body->isText() || body->isPartial())
            continue;
        Found &of = found[body->getTextValue()];
        (record.isLive() ? of.live : of.deleted) += 1;
    }
    return found;
}

// The rows the log's commits deleted are carved from the versions of their
// pages that those commits superseded, and from the image, as the
// checkpointed file gives them: the versions add each such row once where
// the image holds it nowhere, and nothing else. The rows live in the image
// are live; row 20 as it was before the log changed it is a deleted row.
// (A copy on another page, the root's from its leaf days, is carved too:
// the readers show a row once.)
TEST(DatabaseLog, TheCarverReadsTheImageLiveAndTheSupersededVersionsAsDeletedRowsEachOnce)
{
    TempDir dir;
    const LoggedDatabase logged = writeLogged(dir.path(), "item.db", changedInTheLog());
    const std::map<std::string, Found> found = carvedBodies(logged.path, logged.walPath);
    const std::map<std::string, Found> checkpointed = carvedBodies(logged.checkpointed, "");
    auto body = [](int row, const char *where) { return "row " + std::to_string(row) + " of the " + where; };
    auto deletedIn = [](const std::map<std::string, Found> &carved, const std::string &text) {
        auto at = carved.find(text);
        return at == carved.end() ? 0 : at->second.deleted;
    };
    for (int row = 1; row <= 40; ++row) {
        SCOPED_TRACE(row);
        const std::string text = row == 20 ? "row 20, changed in the log" : body(row, "checkpointed file");
        const bool deleted = row >= 5 && row <= 14;
        auto at = found.find(text);
        ASSERT_NE(at, found.end());
        EXPECT_EQ(at->second.live, deleted ? 0 : 1);
        EXPECT_EQ(at->second.deleted, deleted ? std::max(1, deletedIn(checkpointed, text)) : deletedIn(checkpointed, text));
    }
    for (int row = 41; row <= 52; ++row) {
        auto at = found.find(body(row, "log"));
        ASSERT_NE(at, found.end()) << row;
        EXPECT_EQ(at->second.live, 1) << row;
        EXPECT_EQ(at->second.deleted, deletedIn(checkpointed, body(row, "log"))) << row;
    }
    EXPECT_GE(deletedIn(found, body(20, "checkpointed file")), 1);
}

} // namespace
