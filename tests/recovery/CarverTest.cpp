// End-to-end carving of generated databases: live and deleted rows,
// rowids of either sign, overflow chains, and identical results on one and
// on several threads.
#include "carve/BtreePage.h"
#include "CarveKit.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace testsupport;
using quelt::sqlite::Record;

namespace {

const char *const MESSAGE_TABLE =
    "CREATE TABLE message (id INTEGER PRIMARY KEY, body TEXT, sender TEXT NOT NULL, amount INTEGER, "
    "score REAL, data BLOB, flag INTEGER NOT NULL)";

// Rows of a message-like table, a few of them overflowing. Each record ends with a one-byte integer
// below 0x80, so reading a live cell's head backwards stops at its start.
SqlRow messageRow(int i)
{
    SqlValue body = i % 5 == 0 ? SqlValue::null()
        : i % 40 == 7 ? SqlValue::text(patternText(1500, i)) // overflows its page
        : i % 2 == 0 ? SqlValue::text("短信内容 第" + std::to_string(i) + "条，请回复")
                     : SqlValue::text("message number " + std::to_string(i));
    long long amount = i % 3 == 0 ? -(1LL << 62) + i : (1LL << 40) + i * 1000003LL;
    SqlValue data = i % 4 == 0 ? SqlValue::null() : SqlValue::blob(std::string("\x01\x02\xfe", 3) + char(i));
    return {SqlValue::null(), body, SqlValue::text("+86138" + std::to_string(10000000 + i)),
            SqlValue::of(amount), SqlValue::of(i * 1.5 + 0.25), data, SqlValue::of(static_cast<long long>(2 + i % 90))};
}

struct MessageDatabase {
    std::string path;
    std::vector<SqlRow> rows;     // by rowid - 1
    std::set<long long> deleted;  // rowids
};

MessageDatabase buildMessages(const TempDir &dir, unsigned pageSize, int count)
{
    MessageDatabase db{dir.file("messages.db"), {}, {}};
    SqliteFixture fixture(db.path, pageSize);
    fixture.exec(MESSAGE_TABLE);
    for (int i = 1; i <= count; ++i)
        db.rows.push_back(messageRow(i));
    for (const SqlRow &row : db.rows)
        fixture.insert("message", row);
    for (long long rowid = 2; rowid <= count; rowid += 3) {
        fixture.erase("message", rowid);
        db.deleted.insert(rowid);
    }
    return db;
}

bool isLiveCell(const Record &record, const std::map<unsigned, std::vector<unsigned>> &live)
{
    auto head = record.getRecordSkippedHead();
    auto page = live.find(record.getPageNumber());
    if (!head || !head->isValid(1) || page == live.end())
        return false;
    return std::count(page->second.begin(), page->second.end(), head->getRecordSizeOffset()) == 1;
}

const char *const NOTE_TABLE = "CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT, stamp INTEGER)";

CarveFixture noteFixture(const std::string &path)
{
    CarveFixture fixture;
    fixture.path = path;
    fixture.createTable = NOTE_TABLE;
    fixture.rowidAlias = 0;
    return fixture;
}

void addNote(SqliteFixture &db, CarveFixture &fixture, long long rowid)
{
    SqlRow row{SqlValue::of(rowid), SqlValue::text("note " + std::to_string(rowid)), SqlValue::of(1700000000 + rowid)};
    db.insert("note", row);
    row[0] = SqlValue::null(); // the rowid alias, stored as NULL
    fixture.rows[rowid] = row;
}

// A leaf of live rows and six rows of the given rowids, deleted newest
// first, so that each lies just below the last one freed. Without a live
// row below them, each is freed where the cell-content area begins, into a
// freeblock of its own whose header covers its head. With one (merged), the
// first freed heads one freeblock that the others join with their heads
// whole.
CarveFixture sixDeletedRowsFixture(const std::string &dir, long long firstDeleted, bool merged)
{
    const long long LIVE = 1000;
    const long long DELETED = 6;
    CarveFixture fixture =
        noteFixture(dir + "/deleted" + std::to_string(firstDeleted) + (merged ? "merged" : "") + ".db");
    SqliteFixture db(fixture.path, 1024);
    db.exec(NOTE_TABLE);
    for (long long rowid = LIVE; rowid < LIVE + 3; ++rowid)
        addNote(db, fixture, rowid);
    for (long long rowid = firstDeleted; rowid < firstDeleted + DELETED; ++rowid)
        addNote(db, fixture, rowid);
    if (merged)
        addNote(db, fixture, LIVE + 3);
    for (long long rowid = firstDeleted + DELETED; rowid-- > firstDeleted;) {
        db.erase("note", rowid);
        fixture.deleted.insert(rowid);
    }
    return fixture;
}

// Live rows over several leaves under one root, the first leaf's rowids
// from firstRowid on, the others from 1000; the root's first child pointer
// is then zeroed, so that no tree reaches that leaf and the rowid range the
// pointer handed it, all rowids up to the first key, stays open.
CarveFixture unreachedFirstLeafFixture(const std::string &dir, long long firstRowid)
{
    const unsigned PAGE = 1024;
    const long long FIRST_LEAF_ROWS = 20;
    CarveFixture fixture = noteFixture(dir + "/unreached" + std::to_string(firstRowid) + ".db");
    {
        SqliteFixture db(fixture.path, PAGE);
        db.exec(NOTE_TABLE);
        db.exec("BEGIN");
        for (long long i = 0; i < FIRST_LEAF_ROWS; ++i)
            addNote(db, fixture, firstRowid + i);
        for (long long rowid = 1000; rowid < 1200; ++rowid)
            addNote(db, fixture, rowid);
        db.exec("COMMIT");
    }
    std::string file = readFile(fixture.path);
    const size_t root = static_cast<size_t>(rootPageOf(fixture.path, "note") - 1) * PAGE;
    const size_t firstCellPointer = root + quelt::sqlite::btree::INTERIOR_HEADER;
    const unsigned firstCell = (static_cast<unsigned char>(file[firstCellPointer]) << 8)
        | static_cast<unsigned char>(file[firstCellPointer + 1]);
    putBe32(file, root + firstCell, 0);
    writeFile(fixture.path, file);
    return fixture;
}

// What the carve got wrong against the key, for a failure message.
std::string faultsOf(const CarveFixture &fixture, const CarveResult &result)
{
    std::vector<std::string> faults = answerKeyFaults(fixture, result);
    return faults.empty() ? "" : std::to_string(faults.size()) + " faults, the first: " + faults.front();
}

std::multiset<std::string> described(const CarveResult &result)
{
    std::multiset<std::string> lines;
    for (const Record &record : result.records)
        lines.insert(describe(record));
    return lines;
}

} // namespace

TEST(CarverTest, FindsEveryLiveRowAsLiveAndEverySurvivingDeletedRow)
{
    TempDir dir;
    MessageDatabase db = buildMessages(dir, 1024, 120);
    auto live = liveCellOffsets(db.path, "message");
    std::string file = readFile(db.path);
    CarveResult result = carve(db.path, MESSAGE_TABLE, true, 1);
    ASSERT_EQ(result.failure, "");
    EXPECT_EQ(result.count, result.records.size());

    size_t liveCells = 0;
    for (const auto &page : live)
        liveCells += page.second.size();
    EXPECT_EQ(liveCells, db.rows.size() - db.deleted.size());

    unsigned survivors = 0;
    for (size_t i = 0; i < db.rows.size(); ++i) {
        long long rowid = static_cast<long long>(i + 1);
        const SqlRow &row = db.rows[i];
        bool deleted = db.deleted.count(rowid) == 1;
        if (deleted && file.find(recordTail(row)) == std::string::npos)
            continue;
        survivors += deleted;
        bool found = false;
        for (const Record &record : result.records) {
            if (!holdsRow(record, row))
                continue;
            if (deleted) {
                found = true;
            } else if (isLiveCell(record, live)) {
                auto first = record.getFieldValueByFieldIndex(0);
                auto head = record.getRecordSkippedHead();
                found = first && first->isNull() && head->isValid(2) && head->getRowId() == rowid;
            }
            if (found)
                break;
        }
        EXPECT_TRUE(found) << (deleted ? "deleted" : "live") << " rowid " << rowid;
    }
    // Deleting rows leaves their bytes behind: most of them must be there.
    EXPECT_GT(survivors, db.deleted.size() / 2);
}

TEST(CarverTest, OneAndFourThreadsFindIdenticalRecords)
{
    TempDir dir;
    MessageDatabase db = buildMessages(dir, 512, 200);
    CarveResult single = carve(db.path, MESSAGE_TABLE, true, 1);
    CarveResult four = carve(db.path, MESSAGE_TABLE, true, 4);
    ASSERT_EQ(single.failure, "");
    EXPECT_GT(single.records.size(), 100u);
    EXPECT_EQ(single.count, four.count);
    EXPECT_EQ(described(single), described(four));
}

TEST(CarverTest, OverflowingTextIsReassembledOrCutAtThePageEnd)
{
    TempDir dir;
    std::string path = dir.file("overflow.db");
    const char *create = "CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT, tail INTEGER NOT NULL)";
    std::string text = patternText(3000, 7);
    {
        SqliteFixture fixture(path, 512);
        fixture.exec(create);
        fixture.insert("note", {SqlValue::null(), SqlValue::text("short"), SqlValue::of(5LL)});
        fixture.insert("note", {SqlValue::null(), SqlValue::text(text), SqlValue::of(77LL)});
    }
    SqlRow row{SqlValue::null(), SqlValue::text(text), SqlValue::of(77LL)};

    CarveResult whole = carve(path, create, true, 1);
    ASSERT_EQ(whole.failure, "");
    auto exact = std::count_if(whole.records.begin(), whole.records.end(),
                               [&row](const Record &r) { return holdsRow(r, row); });
    EXPECT_EQ(exact, 1);

    CarveResult cut = carve(path, create, false, 1);
    bool partial = false;
    for (const Record &record : cut.records) {
        auto body = record.getFieldValueByFieldIndex(1);
        // The cell keeps 461 bytes of the text on its page; the cut value
        // runs on over the overflow page number to the end of the page.
        if (body && body->isText() && body->isPartial() && body->getTextValue().size() > 461
            && body->getTextValue().compare(0, 461, text, 0, 461) == 0) {
            EXPECT_LT(body->getTextValue().size(), 512u);
            EXPECT_EQ(record.getFieldValueNum(), 2u); // the tail lies beyond the page
            partial = true;
        }
    }
    EXPECT_TRUE(partial);
    EXPECT_FALSE(std::any_of(cut.records.begin(), cut.records.end(),
                             [&row](const Record &r) { return holdsRow(r, row); }));
}

TEST(CarverTest, MangledFilesAreCarvedWithinTheirBytes)
{
    // Under the sanitizers a read outside the file's bytes fails this test;
    // elsewhere it shows that no mangling stops the carver.
    TempDir dir;
    MessageDatabase db = buildMessages(dir, 512, 40);
    const std::string original = readFile(db.path);
    std::string mangledPath = dir.file("mangled.db");
    unsigned state = 12345;
    for (int round = 0; round < 60; ++round) {
        std::string bytes = original;
        for (int flip = 0; flip < 1 + round % 8; ++flip) {
            state = state * 1103515245u + 12345u;
            size_t at = (state >> 8) % bytes.size();
            bytes[at] = static_cast<char>(state >> 3);
        }
        // Every few rounds also stretch a cell's serial types to claim huge values.
        if (round % 5 == 0)
            bytes.replace(bytes.size() - 300, 4, "\xff\xff\xff\x7f");
        writeFile(mangledPath, bytes);
        CarveResult result = carve(mangledPath, MESSAGE_TABLE, round % 2 == 0, 1 + round % 3);
        EXPECT_EQ(result.count, result.records.size()) << round;
    }
}

TEST(CarverTest, DeletedCellsAreCarvedWhateverTheSignOfTheirRowids)
{
    // A rowid is any signed 64-bit value; a negative one takes nine bytes,
    // the last of them a whole byte of its value.
    TempDir dir;
    for (bool merged : {false, true}) {
        for (long long first : {100LL, -105LL, -6LL}) {
            CarveFixture fixture = sixDeletedRowsFixture(dir.path(), first, merged);
            CarveResult result = carve(fixture.path, fixture.createTable, false, 1);
            std::string name = std::string(merged ? "merged, " : "") + "rowids from " + std::to_string(first);
            size_t deleted = std::count_if(result.records.begin(), result.records.end(),
                                           [](const Record &record) { return !record.isLive(); });
            EXPECT_EQ(deleted, fixture.deleted.size()) << name;
            EXPECT_EQ(faultsOf(fixture, result), "") << name;
        }
    }
}

TEST(CarverTest, ALeafNoTreeReachesKeepsItsLiveRowsDownToTheLowestRowid)
{
    TempDir dir;
    for (long long first : {quelt::sqlite::btree::LOWEST_ROWID, -5000LL}) {
        CarveFixture fixture = unreachedFirstLeafFixture(dir.path(), first);
        EXPECT_EQ(faultsOf(fixture, carve(fixture.path, fixture.createTable, false, 1)), "") << first;
    }
}
