#include "CarveKit.h"
#include "carve/Database.h"
#include "carve/SeekProgressIndicator.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "SqliteFixture.h"
#include "schema/Table.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <type_traits>

using quelt::common::Incident;
using quelt::sqlite::Database;
using quelt::sqlite::Record;
using quelt::sqlite::RecordFilter;
using quelt::sqlite::RecordSkippedHead;
using quelt::sqlite::SeekEventHandler;
using quelt::sqlite::SeekProgressIndicator;
using quelt::sqlite::SqliteDatabaseSeeker;
using quelt::sqlite::schema::Table;
using testsupport::CollectingHandler;
using testsupport::TempDir;

namespace {

const char *const TWO_COLUMNS = "CREATE TABLE t (a INTEGER, b TEXT NOT NULL)";

struct Snapshot {
    unsigned total = 0, done = 0, records = 0;
    unsigned long long elapsed = 0;
    bool completed = false;
};

Snapshot snapshot(const SeekProgressIndicator &indicator)
{
    Snapshot s;
    indicator.get(s.total, s.elapsed, s.done, s.records, s.completed);
    return s;
}

// Notes the progress seen at the start of each page.
class ProgressWatcher : public CollectingHandler {
public:
    explicit ProgressWatcher(const SeekProgressIndicator &indicator) : indicator_(indicator) {}
    void seekingPage(unsigned pageNumber) override
    {
        CollectingHandler::seekingPage(pageNumber);
        doneAtStart.push_back(snapshot(indicator_).done);
    }
    std::vector<unsigned> doneAtStart;

private:
    const SeekProgressIndicator &indicator_;
};

// Filters are never deleted through their interface.
static_assert(!std::is_destructible<RecordFilter>::value, "RecordFilter must not be deletable through its base");

class RejectAll : public RecordFilter {
public:
    bool check(const std::shared_ptr<Record> &) const override { return false; }
};

// A database of `pages` zero pages of 512 bytes, opened for seeking; with
// its filter no record reaches a handler (the file header of page 1 reads
// as a few records).
struct ZeroPages {
    TempDir dir;
    Database database;
    std::unique_ptr<Table> table;
    RejectAll reject;

    explicit ZeroPages(unsigned pages, const char *sql = TWO_COLUMNS)
    {
        testsupport::writeFile(dir.file("zero.db"), testsupport::sqliteImage(pages, 512));
        Incident incident;
        database.open(dir.file("zero.db"), incident);
        table.reset(Table::parse(sql, incident));
    }
};

std::vector<std::string> pageEvents(unsigned first, unsigned last)
{
    std::vector<std::string> events;
    for (unsigned n = first; n <= last; ++n) {
        events.push_back("+" + std::to_string(n));
        events.push_back("-" + std::to_string(n));
    }
    return events;
}

} // namespace

TEST(SeekerTest, PagesAreCutIntoOneSlicePerThread)
{
    ZeroPages db(10);
    SqliteDatabaseSeeker seeker(db.database, *db.table, &db.reject, false);
    std::vector<CollectingHandler> handlers(4);
    SeekEventHandler *pointers[] = {&handlers[0], &handlers[1], &handlers[2], &handlers[3]};
    Incident incident;
    EXPECT_EQ(seeker.seek(4, nullptr, pointers, incident), 0u);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(handlers[0].events, pageEvents(1, 4));
    EXPECT_EQ(handlers[1].events, pageEvents(5, 6));
    EXPECT_EQ(handlers[2].events, pageEvents(7, 8));
    EXPECT_EQ(handlers[3].events, pageEvents(9, 10));

    for (unsigned threads : {10u, 1u, 0u}) {
        std::vector<CollectingHandler> one(10);
        std::vector<SeekEventHandler *> all;
        for (auto &handler : one)
            all.push_back(&handler);
        seeker.seek(threads, nullptr, all.data(), incident);
        EXPECT_EQ(one[0].events, pageEvents(1, 10)) << threads;
        EXPECT_TRUE(one[1].events.empty());
    }
}

TEST(SeekerTest, ProgressOfEmptyAndLongSeeks)
{
    ZeroPages empty(0);
    SqliteDatabaseSeeker emptySeeker(empty.database, *empty.table, &empty.reject, false);
    SeekProgressIndicator indicator(99);
    CollectingHandler handler;
    Incident incident;
    EXPECT_EQ(emptySeeker.seek(4, &indicator, &handler, incident), 0u);
    Snapshot s = snapshot(indicator);
    EXPECT_EQ(s.total, 0u);
    EXPECT_EQ(s.done, 0u);
    EXPECT_TRUE(s.completed);
    EXPECT_TRUE(handler.events.empty());

    ZeroPages db(250);
    SqliteDatabaseSeeker seeker(db.database, *db.table, &db.reject, false);
    ProgressWatcher watcher(indicator);
    seeker.seek(1, &indicator, &watcher, incident);
    ASSERT_EQ(watcher.doneAtStart.size(), 250u);
    EXPECT_EQ(watcher.doneAtStart[0], 0u);
    EXPECT_EQ(watcher.doneAtStart[100], 100u);
    EXPECT_EQ(watcher.doneAtStart[199], 100u);
    EXPECT_EQ(watcher.doneAtStart[200], 200u);
    s = snapshot(indicator);
    EXPECT_EQ(s.total, 250u);
    EXPECT_EQ(s.done, 250u);
    EXPECT_TRUE(s.completed);
}

TEST(SeekerTest, LoadFailureReachesNoHandler)
{
    TempDir dir;
    testsupport::writeFile(dir.file("short.db"), testsupport::sqliteImage(4, 512));
    Database database;
    Incident incident;
    database.open(dir.file("short.db"), incident);
    // The file loses pages once opened.
    std::filesystem::resize_file(dir.file("short.db"), 1500);
    std::unique_ptr<Table> table(Table::parse(TWO_COLUMNS, incident));
    SqliteDatabaseSeeker seeker(database, *table, nullptr, false);
    SeekProgressIndicator indicator;
    CollectingHandler handler;
    EXPECT_EQ(seeker.seek(2, &indicator, &handler, incident), 0u);
    EXPECT_EQ(incident.getMessage(), "Database read fail!");
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(snapshot(indicator).total, 0u);
    EXPECT_FALSE(snapshot(indicator).completed);
}

TEST(SeekerTest, RecordsArriveInOffsetOrderInsideTheirPageAndPassTheFilter)
{
    TempDir dir;
    std::string path = dir.file("rows.db");
    {
        testsupport::SqliteFixture fixture(path, 1024);
        fixture.exec(TWO_COLUMNS);
        for (long long i = 0; i < 400; ++i)
            fixture.insert("t", {testsupport::SqlValue::of(1000 + i), testsupport::SqlValue::text("row")});
    }
    Database database;
    Incident incident;
    database.open(path, incident);
    std::unique_ptr<Table> table(Table::parse(TWO_COLUMNS, incident));
    SqliteDatabaseSeeker seeker(database, *table, nullptr, false);
    CollectingHandler handler;
    unsigned count = seeker.seek(1, nullptr, &handler, incident);
    EXPECT_GE(count, 400u);
    ASSERT_GT(database.getPages(), 4u);
    unsigned page = 0;
    unsigned lastOffset = 0;
    size_t record = 0;
    for (const std::string &event : handler.events) {
        if (event[0] == '+') {
            page = static_cast<unsigned>(std::stoul(event.substr(1)));
            lastOffset = 0;
        } else if (event == "r") {
            const Record &r = handler.records[record++];
            EXPECT_EQ(r.getPageNumber(), page);
            auto head = r.getRecordSkippedHead();
            if (head->isValid(RecordSkippedHead::FIRST_FIELD_TYPE)) {
                unsigned offset = head->getFirstFieldTypeOffset() + head->getFirstFieldTypeBytes();
                EXPECT_GT(offset, lastOffset);
                lastOffset = offset;
            }
        } else {
            EXPECT_EQ(event, "-" + std::to_string(page));
        }
    }

    RejectAll reject;
    SqliteDatabaseSeeker filtered(database, *table, &reject, false);
    CollectingHandler none;
    EXPECT_EQ(filtered.seek(2, nullptr, &none, incident), 0u);
    EXPECT_TRUE(none.records.empty());
    EXPECT_EQ(none.events.size(), 2u * database.getPages());

    // One handler shared by four slice threads receives every record once.
    CollectingHandler shared;
    SqliteDatabaseSeeker sharing(database, *table, nullptr, false);
    EXPECT_EQ(sharing.seek(4, nullptr, &shared, incident), count);
    EXPECT_EQ(shared.records.size(), count);

    std::unique_ptr<Table> single(Table::parse("CREATE TABLE s (a TEXT)", incident));
    SqliteDatabaseSeeker oneColumn(database, *single, nullptr, false);
    CollectingHandler pagesOnly;
    EXPECT_EQ(oneColumn.seek(1, nullptr, &pagesOnly, incident), 0u);
    EXPECT_EQ(pagesOnly.events, pageEvents(1, database.getPages()));
}
