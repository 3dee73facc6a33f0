// The copy check: which records found off every live cell are copies of
// live rows, and how many live rows it reads to tell.
#include "carve/LiveRowIndex.h"
#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"
#include "CarveKit.h"
#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using quelt::sqlite::CarvedRecord;
using quelt::sqlite::LiveRowIndex;
using quelt::sqlite::PageMap;
using quelt::sqlite::SqliteFacility;
using namespace testsupport;

namespace {

const unsigned PAGE = 4096;
// The message table's columns as iOS declares them, those that matter here.
const char *const MESSAGE_TABLE = "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE "
                                  "NOT NULL, text TEXT, handle_id INTEGER DEFAULT 0, service TEXT, date INTEGER)";
const char *const MEMO_TABLE = "CREATE TABLE memo (title TEXT, qty INTEGER, body TEXT)";
// Every serial type of these rows takes one byte.
const unsigned MESSAGE_TYPE_BYTES = 5;
const unsigned MEMO_TYPE_BYTES = 2;
const unsigned GUID_BYTES = 36;
const long long FIRST_DATE = 636249600000000000LL;
const long long MESSAGES = 3000;
const long long MEMOS = 200;

// Message rows alike in their first bytes: the same serial types, GUIDs
// that differ in their last digits only, texts of one length.
SqlRow messageRow(long long rowid, long long dateShift = 0)
{
    std::string number = std::to_string(100000 + rowid);
    return {SqlValue::null(), SqlValue::text(smsGuid(rowid)), SqlValue::text("Message " + number + " see you"),
            SqlValue::of(2LL), SqlValue::text("SMS"), SqlValue::of(FIRST_DATE + rowid * 1000 + dateShift)};
}

// Memo rows alike in their first values: one title and one number, then a
// text of their own.
SqlRow memoRow(long long rowid)
{
    return {SqlValue::text("weekly note"), SqlValue::of(500LL), SqlValue::text("body of memo " + std::to_string(rowid))};
}

// A file of MESSAGES message rows and MEMOS memo rows, and the page maps
// that carve each table.
class LiveRowIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = dir_.file("sms.db");
        {
            SqliteFixture db(path, PAGE);
            db.exec(MESSAGE_TABLE);
            db.exec(MEMO_TABLE);
            db.exec("BEGIN");
            for (long long rowid = 1; rowid <= MESSAGES; ++rowid)
                db.insert("message", messageRow(rowid));
            for (long long rowid = 1; rowid <= MEMOS; ++rowid)
                db.insert("memo", memoRow(rowid));
            db.exec("COMMIT");
        }
        image_ = readFile(path);
        const unsigned pages = static_cast<unsigned>(image_.size() / PAGE);
        messages_.build(image_.data(), pages, PAGE, PAGE, "message", 3);
        memos_.build(image_.data(), pages, PAGE, PAGE, "memo", 3);
    }

    TempDir dir_;
    std::string image_;
    PageMap messages_;
    PageMap memos_;
};

// A record of a row's bytes from its second serial type on, cut after
// `length` bytes (0: whole).
struct Carved {
    std::string bytes;
    CarvedRecord record;

    Carved(const SqlRow &row, unsigned typeBytes, unsigned firstValueBytes, unsigned length, const long long *rowid)
        : bytes(recordTail(row))
    {
        record.typeBytes = typeBytes;
        record.firstValueBytes = firstValueBytes;
        record.length = length == 0 ? static_cast<unsigned>(bytes.size()) : length;
        record.cut = length != 0;
        record.rowid = rowid;
        record.bytes = bytes.data();
    }
};

// The bytes of the serial types of columns 2 to N of a row's record.
unsigned typeBytesOf(const SqlRow &row)
{
    const std::string tail = recordTail(row);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(tail.data());
    unsigned at = 0;
    for (size_t column = 1; column < row.size(); ++column) {
        long long type = 0;
        unsigned consumed = 0;
        SqliteFacility::decodeVarint(bytes + at, static_cast<unsigned>(tail.size()) - at, type, consumed);
        at += consumed;
    }
    return at;
}

} // namespace

TEST_F(LiveRowIndexTest, CopiesOfLiveRowsAreFoundWholeCutOrByTheirRowid)
{
    const long long live = 17;
    const long long other = 18;
    const long long unknown = MESSAGES + 1;
    const unsigned guidEnd = MESSAGE_TYPE_BYTES + GUID_BYTES;
    const unsigned textEnd = guidEnd + static_cast<unsigned>(messageRow(live)[2].bytes.size());
    const unsigned handleEnd = textEnd + 1;
    SqlRow otherText = messageRow(live);
    otherText[2].bytes[0] = 'm';
    struct Case {
        const char *name;
        SqlRow row;
        unsigned length;
        const long long *rowid;
        bool copy;
    };
    const Case cases[] = {
        {"whole copy", messageRow(live), 0, nullptr, true},
        {"whole copy of its rowid", messageRow(live), 0, &live, true},
        {"whole copy under another rowid", messageRow(live), 0, &other, false},
        {"cut after its GUID", messageRow(live), guidEnd, nullptr, true},
        {"cut after its text", messageRow(live), textEnd, nullptr, true},
        {"cut after its text, of its rowid", messageRow(live), textEnd, &live, true},
        {"cut after its text, under another rowid", messageRow(live), textEnd, &other, false},
        {"another date", messageRow(live, 1), 0, nullptr, false},
        {"another date, cut before it", messageRow(live, 1), handleEnd, nullptr, true},
        {"a GUID no live row has", messageRow(unknown), 0, nullptr, false},
        {"a GUID no live row has, cut after it", messageRow(unknown), guidEnd, nullptr, false},
        {"another text, cut after it", otherText, textEnd, nullptr, false},
        {"another text, cut before it", otherText, guidEnd, nullptr, true},
    };
    for (const Case &c : cases) {
        Carved carved(c.row, MESSAGE_TYPE_BYTES, 0, c.length, c.rowid);
        EXPECT_EQ(messages_.liveRows().holdsCopy(carved.record), c.copy) << c.name;
    }

    // A first column that holds a value: the ends of the values lie past
    // it. The number takes two bytes.
    const unsigned titleBytes = static_cast<unsigned>(memoRow(live)[0].bytes.size());
    const unsigned numberEnd = MEMO_TYPE_BYTES + titleBytes + 2;
    const SqlRow unknownMemo = memoRow(MEMOS + 1);
    for (unsigned length : {0u, numberEnd})
        EXPECT_TRUE(memos_.liveRows().holdsCopy(Carved(memoRow(live), MEMO_TYPE_BYTES, titleBytes, length, nullptr).record))
            << length;
    EXPECT_FALSE(memos_.liveRows().holdsCopy(Carved(unknownMemo, MEMO_TYPE_BYTES, titleBytes, 0, nullptr).record));
    EXPECT_TRUE(memos_.liveRows().holdsCopy(Carved(unknownMemo, MEMO_TYPE_BYTES, titleBytes, numberEnd, nullptr).record));
    EXPECT_FALSE(messages_.liveRows().holdsCopy(Carved(memoRow(live), MEMO_TYPE_BYTES, titleBytes, 0, nullptr).record));
}

TEST_F(LiveRowIndexTest, RowsThatBeginAlikeAreNotReadOneByOne)
{
    // Each record reads a few live rows at most, whether it copies one or
    // not, whole or cut, however many live rows begin as it does: message
    // rows share their serial types and the start of their GUIDs, memo rows
    // their first two values.
    const unsigned MOST_READ = 4;
    struct Shape {
        const PageMap &map;
        SqlRow (*row)(long long rowid);
        long long rows;
        unsigned typeBytes;
        unsigned firstValueBytes;
        unsigned cutAt;
    };
    const unsigned titleBytes = static_cast<unsigned>(memoRow(1)[0].bytes.size());
    const Shape shapes[] = {
        {messages_, [](long long rowid) { return messageRow(rowid); }, MESSAGES, MESSAGE_TYPE_BYTES, 0,
         MESSAGE_TYPE_BYTES + GUID_BYTES},
        {memos_, memoRow, MEMOS, MEMO_TYPE_BYTES, titleBytes, MEMO_TYPE_BYTES + titleBytes + 2},
    };
    for (const Shape &shape : shapes) {
        for (long long rowid = 1; rowid <= 2 * shape.rows; rowid += shape.rows / 30) {
            for (unsigned length : {0u, shape.cutAt}) {
                const long long *const rowids[] = {nullptr, &rowid};
                for (const long long *known : rowids) {
                    Carved carved(shape.row(rowid), shape.typeBytes, shape.firstValueBytes, length, known);
                    unsigned read = 0;
                    shape.map.liveRows().holdsCopy(carved.record, &read);
                    EXPECT_LE(read, MOST_READ) << rowid << (length ? " cut" : " whole") << (known ? " by rowid" : "");
                }
            }
        }
    }
}

TEST(LiveRowIndexByRowidTest, LeavesWhoseRowidsOverlapOrRepeatAreNotReadOneByOne)
{
    // Leaves that no tree reaches, each of two live rows around deleted
    // ones: where their rowid ranges overlap, each deleted row's rowid lies
    // in the range of most leaves; where they hold old copies of one leaf,
    // each live rowid is on every leaf. A record of known rowid reads a few
    // live rows at most, and tells a copy of a live row from a deleted one,
    // or from another value under a live row's rowid.
    const unsigned LEAVES = 64;
    const unsigned PAGE_BYTES = 512;
    const unsigned MOST_READ = 4;
    TempDir dir;
    for (LeafRowids rowids : {LeafRowids::Disjoint, LeafRowids::Overlapping, LeafRowids::Shared}) {
        SCOPED_TRACE(static_cast<int>(rowids));
        const CarveFixture fixture = unreachedLeavesFixture(dir.path(), LEAVES, rowids);
        const std::string image = readFile(fixture.path);
        PageMap map;
        map.build(image.data(), static_cast<unsigned>(image.size() / PAGE_BYTES), PAGE_BYTES, PAGE_BYTES, "log");
        unsigned mostRead = 0;
        const auto expectCopy = [&](const SqlRow &row, long long rowid, bool copy) {
            Carved carved(row, typeBytesOf(row), 0, 0, &rowid);
            unsigned read = 0;
            EXPECT_EQ(map.liveRows().holdsCopy(carved.record, &read), copy) << rowid;
            mostRead = std::max(mostRead, read);
        };
        for (const auto &entry : fixture.rows) {
            const bool live = fixture.deleted.count(entry.first) == 0;
            expectCopy(entry.second, entry.first, live);
            SqlRow changed = entry.second;
            changed[1].bytes.back() ^= 1;
            expectCopy(changed, entry.first, false);
        }
        EXPECT_LE(mostRead, MOST_READ);
    }
}
