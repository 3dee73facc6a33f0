// A single flipped bit of the file header or of the b-tree structure of an
// sms.db or of an address book (page headers, cell pointers, child
// pointers, divider keys, cell lengths and rowids, freelist trunks, page
// 1's bytes) costs no live message its conversation or its person
// and no live contact its place or its phones, never shows a row live that
// is not, keeps the deleted rows the undamaged file gives, and every
// departure from SQLite's own read of the damaged file is said, naming the
// table. One of the header or a frame header of the write-ahead log beside
// a logged sms.db or address book gives the rows SQLite's read of the
// damaged pair gives, recovers the rest as deleted, once each, and names
// the log where SQLite leaves frames of it unapplied.
#include "ContactsFixtures.h"
#include "ContactsFlipOracle.h"
#include "FileStructure.h"
#include "FlipSweep.h"
#include "LogFlipOracle.h"
#include "SmsFlipOracle.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {


const unsigned THREADS = 2;
const size_t EXAMPLES = 3;
// The message table's root and its interior children.
const size_t INTERIOR_PAGES = 3;
const size_t SEVERAL = 2;

// The faults of every every-th flip of the oracle's file (of the bytes
// given, else of its whole structure), the undamaged file's first.
void expectNoFault(const testsupport::DamageOracle &oracle, size_t every,
                   const std::vector<testsupport::FileStructure::Byte> &bytes = {})
{
    const std::string faults = testsupport::faultsOfSample(oracle, every, THREADS, EXAMPLES, bytes);
    EXPECT_TRUE(faults.empty()) << faults;
}

size_t pagesOf(const std::string &path, const std::string &table, const std::string &type)
{
    return testsupport::queryPages(path, "SELECT pageno FROM dbstat WHERE pagetype = '" + type + "' AND name = '" +
                                             table + "'")
        .size();
}

// Where the number of the first overflow page of a record whose payload
// runs onto one lies on a table leaf: after its local part, which the file
// format sizes by the payload and the usable page size.
size_t firstOverflowAt(size_t recordAt, size_t payload, size_t usable)
{
    const size_t MOST_LOCAL_MARGIN = 35;
    const size_t LEAST_LOCAL_MARGIN = 12;
    const size_t LEAST_LOCAL_SHARE = 32;
    const size_t SHARES = 255;
    const size_t CELL_OVERHEAD = 23;
    const size_t NEXT_PAGE_BYTES = 4;
    const size_t most = usable - MOST_LOCAL_MARGIN;
    const size_t least = (usable - LEAST_LOCAL_MARGIN) * LEAST_LOCAL_SHARE / SHARES - CELL_OVERHEAD;
    const size_t local = least + (payload - least) % (usable - NEXT_PAGE_BYTES);
    return recordAt + (local <= most ? local : least);
}

class SeekerFlipSweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No allocation statistics, whose lock the two workers would share
        // (this takes only while SQLite has not started in this process).
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    }

    testsupport::TempDir fixture;
    testsupport::TempDir scratch;
};

} // namespace

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnSmsDbMisplacesOrHidesAMessage)
{
    // A sample of the 52,400 flips: every EVERY-th.
    const size_t EVERY = 27;
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
    testsupport::writeSmsDb(path, content);
    ASSERT_GE(pagesOf(path, "message", "internal"), INTERIOR_PAGES) << "the message tree has three levels";
    // The six chats and their members fit one leaf each.
    for (const std::string table : {"message", "handle", "chat_message_join"})
        EXPECT_GE(pagesOf(path, table, "leaf"), SEVERAL) << table;
    expectNoFault(testsupport::SmsFlipOracle(content, path, scratch.path()), EVERY);
}

// The sample backup's sms.db as a phone grows it, with the sample's schema:
// the handle table's index of ids and services, chat_handle_join's of its
// pairs. A flip of the structure of the handle and chat tables or of their
// indexes costs no message its person or its conversation.
TEST_F(SeekerFlipSweepTest, NoSampledFlipOfTheSampleBasesPeopleOrChatsMisplacesAMessage)
{
    // A sample of the 63,200 flips: every EVERY-th.
    const size_t EVERY = 500;
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::grownSampleSmsContent();
    testsupport::writeFile(path, testsupport::smsDbBytes(content));
    const testsupport::SmsFlipOracle oracle(content, path, scratch.path());
    expectNoFault(oracle, EVERY, oracle.treeBytesOf(oracle.withIndexes(testsupport::SmsFlipOracle::peopleAndChatTables())));
}

// A handle's cell whose rowid reads as 0: SQLite reads that handle under
// rowid 0, its messages with no one and the messages without a handle (of
// the sample base) with its person, while a deleted copy of the handle or
// the handle table's index still names its messages. No message is shown
// from another person than its own, and the handle table is named, as
// damaged.
TEST_F(SeekerFlipSweepTest, AHandleWhoseRowidReadsAsNoneIsNamed)
{
    struct Case {
        const char *base;
        testsupport::SmsDbContent content;
        bool asTheSample;
        long long handle;
    };
    const Case cases[] = {
        {"the flip sweep's sms.db", testsupport::flipSweepSmsContent(), false, 4},
        {"the sample base", testsupport::grownSampleSmsContent(), true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        const std::string path = fixture.file(std::string(c.base) + ".db");
        if (c.asTheSample)
            testsupport::writeFile(path, testsupport::smsDbBytes(c.content));
        else
            testsupport::writeSmsDb(path, c.content);
        const testsupport::SmsFlipOracle oracle(c.content, path, scratch.path());
        std::string bytes = oracle.undamaged();
        const size_t pageSize = testsupport::pageSizeOf(bytes);
        // The first leaf's cells, in key order, of one-byte payload sizes and rowids.
        const auto leaves = testsupport::liveCellOffsets(path, "handle");
        const unsigned leaf = testsupport::leavesInKeyOrder(path, "handle").front();
        const size_t rowidAt = (leaf - 1) * pageSize + leaves.at(leaf).at(static_cast<size_t>(c.handle - 1)) + 1;
        ASSERT_EQ(static_cast<unsigned char>(bytes[rowidAt]), c.handle);
        bytes[rowidAt] = '\0';
        const std::vector<testsupport::Fault> faults = oracle.faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
        const std::string said = oracle.said(bytes, scratch.path());
        EXPECT_NE(said.find("table[handle] damaged"), std::string::npos) << said;
    }
}

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnAddressBookHidesAContact)
{
    // A sample of the 23,500 flips: every EVERY-th.
    const size_t EVERY = 5;
    const std::string path = fixture.file("AddressBook.sqlitedb");
    testsupport::writeFlipSweepBook(path);
    ASSERT_GE(pagesOf(path, testsupport::ContactsFlipOracle::CONTENT_TABLE, "leaf"), SEVERAL);
    expectNoFault(testsupport::ContactsFlipOracle(path, scratch.path()), EVERY);
}

// Reserved bytes at the end of every page are no cell's, and a header byte
// that reserves bytes the cells fill, or none where the pages keep some,
// does not change where the cells end: every message keeps its conversation
// and its person, every contact its fields, whatever the page size, and
// what SQLite's read of such a header misses is said.
TEST_F(SeekerFlipSweepTest, EveryRowIsReadWhereverTheHeaderSaysThePagesEnd)
{
    const size_t RESERVED_AT = 20;
    struct Case {
        bool sms; // else the address book
        unsigned pageSize;
        unsigned reserved; // as the file was written
        int header;        // the header's reserved space, -1: as written
    };
    const Case cases[] = {{true, 512, 16, -1},  {true, 4096, 32, -1}, {true, 65536, 8, -1}, {true, 512, 0, 1},
                          {true, 4096, 0, 8},   {true, 4096, 0, 32},  {true, 4096, 8, 0},   {false, 1024, 8, -1},
                          {false, 4096, 32, -1}, {false, 65536, 16, -1}, {false, 1024, 0, 16}, {false, 4096, 0, 8},
                          {false, 1024, 16, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sms ? "sms.db" : "address book") + " of " + std::to_string(c.pageSize) +
                     "-byte pages, " + std::to_string(c.reserved) + " reserved, the header's " +
                     std::to_string(c.header));
        const testsupport::TempDir files;
        const std::string path = files.file("written.db");
        std::unique_ptr<testsupport::DamageOracle> oracle;
        if (c.sms) {
            testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
            content.pageSize = c.pageSize;
            content.reservedBytes = c.reserved;
            testsupport::writeSmsDb(path, content);
            oracle = std::make_unique<testsupport::SmsFlipOracle>(content, path, scratch.path());
        } else {
            testsupport::writeFlipSweepBook(path, c.pageSize, c.reserved);
            oracle = std::make_unique<testsupport::ContactsFlipOracle>(path, scratch.path());
        }
        std::string bytes = oracle->undamaged();
        ASSERT_EQ(static_cast<unsigned char>(bytes[RESERVED_AT]), c.reserved);
        if (c.header >= 0)
            bytes[RESERVED_AT] = static_cast<char>(c.header);
        const std::vector<testsupport::Fault> faults = oracle->faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

// An address book of iOS 15's 25 content columns whose schema is damaged:
// where SQLite cannot read it, its contacts are read in the layout its
// schema's pages give (the content columns declared without a type, as the
// full-text module declares them), or, where those are gone too, in the
// built-in layout of its records' column count, never in another version's
// layout with every field shifted; a root page number naming a leaf of the
// table's own tree, from which alone SQLite reads it, costs no contact; a
// column whose name one byte changed, which SQLite reads under that name
// (or under the damaged byte, the name its type), still holds its item,
// and a declaration of a column count no record has gives way to the
// built-in layout of the records' count.
TEST_F(SeekerFlipSweepTest, AnAddressBookWhoseSchemaIsDamagedIsReadInItsOwnLayout)
{
    const size_t DATABASE_SIZE_AT = 28;
    const size_t PAGE_1_TYPE_AT = 100;
    const size_t PAGE_1_CELLS_AT = PAGE_1_TYPE_AT + 8;
    const std::string path = fixture.file("AddressBook.sqlitedb");
    testsupport::writeFlipSweepBook(path);
    const testsupport::ContactsFlipOracle oracle(path, scratch.path());
    // The last leaf of the content table's tree, and where its schema row
    // holds its root page number (of one byte).
    const unsigned char TABLE_LEAF = 13;
    const std::string CONTENT = testsupport::ContactsFlipOracle::CONTENT_TABLE;
    unsigned contentLeaf = 0;
    for (unsigned page : oracle.treePagesOf(CONTENT)) {
        if (oracle.undamaged()[static_cast<size_t>(page - 1) * testsupport::FLIP_SWEEP_BOOK_PAGE] == TABLE_LEAF)
            contentLeaf = page;
    }
    ASSERT_GT(oracle.treePagesOf(CONTENT).size(), 1u) << "the content table's tree has one page";
    const size_t contentRoot =
        oracle.undamaged().find("table" + CONTENT + CONTENT) + std::strlen("table") + 2 * CONTENT.size();
    struct Case {
        const char *name;
        std::function<void(std::string &)> damage;
    };
    const Case cases[] = {
        {"the content table's root page naming a leaf of its own",
         [&](std::string &bytes) { bytes[contentRoot] = static_cast<char>(contentLeaf); }},
        {"a bit of page 1's type", [&](std::string &bytes) { bytes[PAGE_1_TYPE_AT] ^= 1; }},
        {"a database size past the file's end", [&](std::string &bytes) { bytes[DATABASE_SIZE_AT] = 1; }},
        {"page 1 zeroed past its header",
         [&](std::string &bytes) {
             std::fill(bytes.begin() + PAGE_1_CELLS_AT,
                       bytes.begin() + static_cast<std::ptrdiff_t>(testsupport::FLIP_SWEEP_BOOK_PAGE), '\0');
         }},
        {"a bit of the content table's name in its schema row",
         [&](std::string &bytes) { bytes[bytes.find("tableABPersonFullTextSearch_content") + 5] ^= 1; }},
        {"a byte of the first-name column's name",
         [&](std::string &bytes) { bytes[bytes.find("'c0First'") + 7] ^= 1; }},
        {"a byte of the e-mail column's name",
         [&](std::string &bytes) { bytes[bytes.find("'c17Email'") + 5] ^= 1; }},
        {"the comma between two columns a blank, one column to SQLite",
         [&](std::string &bytes) { bytes[bytes.find("'c0First',") + std::strlen("'c0First'")] = ' '; }},
        {"the blank before the first-name column's quoted name a letter, the name a type to SQLite",
         [&](std::string &bytes) { bytes[bytes.find(" 'c0First'")] = 'G'; }},
        {"the blank before the phone column's quoted name a letter",
         [&](std::string &bytes) { bytes[bytes.find(" 'c16Phone'")] = 'D'; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = oracle.undamaged();
        c.damage(bytes);
        const std::vector<testsupport::Fault> faults = oracle.faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

// The schema row of one of the phone's tables with one damaged byte: in
// its CREATE text, a column's name, which SQLite reads under the damaged
// name, or its first word; or the row's name (its CREATE text, long enough
// to run onto an overflow page, naming it still), or that row's record
// header, the number of its first overflow page or its cell's payload
// size, for all of which SQLite finds the schema malformed; or its root page, which then names a page of
// another table's (a leaf of the schema's among them), or one of its own
// tree below its root, or none, or is below 0; a keyword or a separator, for which SQLite refuses the text (a
// letter become a parenthesis that closes the column list early among
// them), or merges two columns in its read, or reads as one more column (a
// keyword's first letter become a comma, a name's last letter or the blank
// after it become one), or refuses for a column named twice (a name split by
// a comma into another column's name and a word, or its type named so); a
// type, which SQLite reads in
// another affinity (its first letter become a blank among them); a name's
// letter become a blank, which SQLite reads as the name cut there and a
// type of two words; a blank that joins a name to its type, which
// SQLite reads as one column of no type. The seek still shows every message
// with its person and conversation, and says where it read otherwise than
// SQLite.
TEST_F(SeekerFlipSweepTest, ADeclarationOneDamagedByteChangedLosesNoMessage)
{
    // The byte at `at` of the first `word` followed by a blank; NAME: the
    // row's name. Most bytes take one bit's change; '@' for the 'd' of
    // display_name is a character no name holds.
    const char *const NAME = "";
    // HEADER: the row's record header, of 7 bytes before its type (its size,
    // five serial types, the CREATE text's of two bytes: changed, it cuts
    // the text short, or makes it a blob).
    const char *const HEADER = "(header)";
    const size_t HEADER_BYTES = 7;
    // FIRST_OVERFLOW: the number of the first overflow page of the row's
    // record (of a root page of one byte), after its local part.
    const char *const FIRST_OVERFLOW = "(first overflow page)";
    // PAYLOAD: the payload size of the row's cell (two bytes, before a rowid
    // of one): changed, it keeps on the page a record that runs onto
    // overflow pages.
    const char *const PAYLOAD = "(payload size)";
    const size_t PAYLOAD_HEAD_BYTES = 2 + 1;
    const size_t ROOT_BYTES = 1;
    // ROOT: the row's root page number (of one byte).
    const char *const ROOT = "(root page)";
    const unsigned char ONE_BIT = 1;
    const unsigned char HIGH_BIT = 0x80;
    const unsigned char CASE_BIT = 0x20;
    // The root's sign bit and the bits above the root's (of 6): -2 to SQLite.
    const unsigned char SIGN_AND_ABOVE_ROOT = 0xF8;
    // The root's serial type (a one-byte integer, 1) made 0x8F: its varint
    // joined to the text's, or, that high bit taken back, a one-byte text.
    const unsigned char ROOT_TYPE_JOINED = 0x01 ^ 0x8F;
    // Or made 8, the constant 0: the root's byte is read as the text's
    // first, and SQLite refuses the schema for a table of root page 0.
    const unsigned char ROOT_TYPE_ZERO = 0x01 ^ 0x08;
    // The message table's root (page 6, its CREATE text on an overflow
    // page) made page 25, a leaf of the schema, whose row SQLite then reads
    // as a message.
    const unsigned char ROOT_TO_SCHEMA_LEAF = 6 ^ 25;
    // The header size (7) written as 0x80: a varint that takes the first
    // serial type into it.
    const unsigned char HEADER_SIZE_CONTINUED = 0x07 ^ 0x80;
    // Or as 0, which no record has.
    const unsigned char HEADER_SIZE_ZERO = 0x07;
    const struct {
        const char *table;
        const char *word;
        size_t at;
        unsigned char change;
    } cases[] = {{"message", "ROWID", 0, ONE_BIT},      {"message", "text", 0, ONE_BIT},
                 {"message", "handle_id", 0, ONE_BIT},  {"message", "date", 0, ONE_BIT},
                 {"handle", "ROWID", 0, ONE_BIT},       {"handle", "id", 0, ONE_BIT},
                 {"chat", "display_name", 0, ONE_BIT},  {"chat", "display_name", 0, 'd' ^ '@'},
                 {"message", "CREATE", 0, ONE_BIT},     {"chat", "CREATE", 0, ONE_BIT},
                 {"chat_handle_join", "CREATE", 0, ONE_BIT}, {"chat_message_join", "CREATE", 0, ONE_BIT},
                 {"message", NAME, 0, ONE_BIT},         {"chat_message_join", NAME, 0, ONE_BIT},
                 {"message", "message", 6, ONE_BIT},    {"chat_message_join", "chat_message_join", 0, ONE_BIT},
                 {"message", "(ROWID", 0, ONE_BIT},     {"message", "AUTOINCREMENT,", 13, ONE_BIT},
                 {"message", "AUTOINCREMENT,", 13, ',' ^ 'l'}, {"message", "KEY", 0, ONE_BIT},
                 {"message", "NOT", 7, ONE_BIT},        {"chat_handle_join", "REFERENCES", 3, ONE_BIT},
                 {"message", "guid", 5, ONE_BIT},       {"message", "guid", 4, ' ' ^ '$'},
                 {"message", "handle_id", 0, 'h' ^ '`'}, {"message", "handle_id", 0, HIGH_BIT},
                 {"message", "handle_id", 1, CASE_BIT},   {"message", "NOT", 4, 'N' ^ '^'},
                 {"message", "DEFAULT", 8, '0' ^ 'p'},   {"message", "text", 9, ',' ^ '\f'},
                 {"message", "text", 9, ',' ^ 'l'},      {"message", "handle_id", 0, 'h' ^ '\r'},
                 {"message", ", handle_id", 1, ' ' ^ 0xA0}, {"message", "account", 12, ',' ^ '\f'},
                 {"chat_handle_join", "chat_id", 7, ' ' ^ '$'}, {"handle", "country", 12, ',' ^ '\f'},
                 {"chat", "style", 13, ',' ^ '\f'},        {"message", HEADER, 0, ONE_BIT},
                 {"message", HEADER, 2, 1 << 2},         {"message", HEADER, 5, 1 << 3},
                 {"message", "INTEGER", 7, ' ' ^ '$'},   {"message", "AUTOINCREMENT,", 4, 'I' ^ '\t'},
                 {"message", "version", 6, 'n' ^ '.'},   {"chat_message_join", "(chat_id,", 6, 'i' ^ ')'},
                 {"message", HEADER, 6, 1 << 2},         {"message", HEADER, 5, 1 << 4},
                 {"message", HEADER, 6, ONE_BIT},        {"chat", HEADER, 6, 1 << 1},
                 {"message", FIRST_OVERFLOW, 3, ONE_BIT}, {"message", FIRST_OVERFLOW, 0, HIGH_BIT},
                 {"chat", ROOT, 0, 1 << 4},               {"chat_message_join", ROOT, 0, ONE_BIT},
                 {"chat_message_join", ROOT, 0, 1 << 5},  {"chat_handle_join", ROOT, 0, 1 << 6},
                 {"message", ROOT, 0, 1 << 5},            {"message", ROOT, 0, HIGH_BIT},
                 {"message", PAYLOAD, 0, 1 << 3},         {"message", ROOT, 0, SIGN_AND_ABOVE_ROOT},
                 {"message", "country", 6, 'y' ^ ')'},   {"message", HEADER, 4, ROOT_TYPE_JOINED},
                 {"message", "account", 5, 'n' ^ '\r'},  {"message", "account_guid", 13, 'T' ^ '\n'},
                 {"chat", "NOT", 0, 'N' ^ ','},          {"message", "date_read", 4, '_' ^ ','},
                 {"message", "subject", 6, 't' ^ ','},   {"message", "date", 4, ' ' ^ ','},
                 {"message", ROOT, 0, ROOT_TO_SCHEMA_LEAF}, {"message", HEADER, 0, HEADER_SIZE_CONTINUED},
                 {"message", "guid", 3, 'd' ^ ','},      {"message", "account_guid", 7, '_' ^ '\f'},
                 {"message", " TEXT, replace", 0, ' ' ^ ','}, {"message", "guid", 6, 'E' ^ '\t'},
                 {"message", "text", 6, 'E' ^ '\n'},      {"message", "account", 9, 'E' ^ '\t'},
                 {"message", "replace", 22, 'T' ^ '('},  {"chat_message_join", "message_date", 27, 'T' ^ '('},
                 {"message", "error", 2, 'r' ^ ','},     {"handle", "AUTOINCREMENT", 0, 'A' ^ ','},
                 {"chat", "(ROWID", 6, ' ' ^ ','},       {"chat", "chat_identifier", 4, '_' ^ ','},
                 {"chat_handle_join", "handle (ROWID)", 9, 'O' ^ ','},
                 {"chat_message_join", "message (ROWID)", 12, 'I' ^ ','}, {"message", HEADER, 4, ROOT_TYPE_ZERO},
                 {"handle", "id", 2, ' ' ^ '7'},         {"message", "date_read", 4, '_' ^ ')'},
                 {"message", "account_guid", 7, '_' ^ ')'}, {"handle", "AUTOINCREMENT", 13, ' ' ^ ','},
                 {"chat_message_join", "(ROWID)", 7, ' ' ^ ','}, {"message", HEADER, 0, HEADER_SIZE_ZERO},
                 {"chat", "successful_query", 24, ')' ^ '\v'}};
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
    testsupport::writeSmsDb(path, content);
    const testsupport::SmsFlipOracle oracle(content, path, scratch.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + ": " + (c.word == NAME ? "the row's name" : c.word) + "[" +
                     std::to_string(c.at) + "] ^ " + std::to_string(c.change));
        std::string damaged = oracle.undamaged();
        const bool inText =
            c.word != NAME && c.word != HEADER && c.word != FIRST_OVERFLOW && c.word != ROOT && c.word != PAYLOAD;
        // Page 1 keeps a stale copy of the handle table's row from before
        // the schema grew past it: the live row is the last.
        const size_t row = damaged.rfind(std::string("table") + c.table + c.table);
        const size_t declaration = damaged.find(std::string("CREATE TABLE ") + c.table + " (", row);
        ASSERT_TRUE(!inText || declaration != std::string::npos);
        ASSERT_NE(row, std::string::npos);
        const size_t sqlBytes =
            testsupport::queryPages(path, std::string("SELECT length(sql) FROM sqlite_master WHERE name = '") +
                                              c.table + "'")
                .at(0);
        const size_t payload =
            HEADER_BYTES + std::strlen("table") + 2 * std::strlen(c.table) + ROOT_BYTES + sqlBytes;
        const size_t word = c.word == NAME ? row + std::strlen("table")
            : c.word == HEADER            ? row - HEADER_BYTES
            : c.word == PAYLOAD           ? row - HEADER_BYTES - PAYLOAD_HEAD_BYTES
            : c.word == FIRST_OVERFLOW
            ? firstOverflowAt(row - HEADER_BYTES, payload, testsupport::pageSizeOf(damaged))
            : c.word == ROOT ? row + std::strlen("table") + 2 * std::strlen(c.table)
                             : damaged.find(std::string(c.word) + " ", declaration);
        damaged[word + c.at] ^= static_cast<char>(c.change);
        const std::vector<testsupport::Fault> faults = oracle.faults(damaged, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

// Whole bytes of the message tree written over, as the fuzz target writes
// them (its finds, kept): a child pointer of an interior page made to name
// an index leaf, whose first cell reads as a message cell of the pointer's
// range (the leaf it named is the tree's all the same), and the payload
// size of a cell cut to one byte, so that its old second byte reads as a
// rowid out of the leaf's key order (that cell, whose record does not hold,
// is no cell, and the leaf keeps its other rows); and the pointer of a
// leaf's one cell made to name a place inside a deleted message's record
// in the gap below the cells, whose bytes read as a cell that runs to the
// page's end over the live one (no cell: the live cell that tiles the
// content area is the leaf's, and the deleted message is still carved); and
// the first pointer of the interior root made to name a stale cell of an
// earlier state of the page just below its cells, which meets the next cell
// exactly (the cell it named, which no pointer names now, tiles the content
// area with the other: it is the root's, and so are the messages below it).
TEST_F(SeekerFlipSweepTest, AWholeByteOfTheMessageTreeWrittenOverLosesNoOtherMessage)
{
    const unsigned char TABLE_INTERIOR = 0x05;
    const unsigned char TABLE_LEAF = 0x0D;
    const unsigned char INDEX_LEAF = 0x0A;
    const unsigned char MORE_BYTES = 0x80;
    const size_t CONTENT_START_AT = 5;
    const size_t LEAF_FIRST_POINTER_LOW_BYTE = 9;
    const size_t INTERIOR_FIRST_POINTER_LOW_BYTE = 13;
    enum Kind { CHILD_POINTER, PAYLOAD_SIZE, CELL_POINTER };
    struct Case {
        size_t at;
        unsigned char value;
        Kind kind;
    };
    const Case cases[] = {
        {66041, 56, CHILD_POINTER}, {21833, 40, PAYLOAD_SIZE}, {25944, 85, PAYLOAD_SIZE}, {37385, 13, CELL_POINTER},
        {2573, 240, CELL_POINTER}};
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
    testsupport::writeSmsDb(path, content);
    const testsupport::SmsFlipOracle oracle(content, path, scratch.path());
    const std::string &undamaged = oracle.undamaged();
    const size_t pageSize = testsupport::pageSizeOf(undamaged);
    const auto cells = testsupport::liveCellOffsets(path, "message");
    for (const Case &c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.at) + " written over with " + std::to_string(c.value));
        const unsigned page = static_cast<unsigned>(c.at / pageSize) + 1;
        const size_t pageAt = (page - 1) * pageSize;
        if (c.kind == CHILD_POINTER) {
            ASSERT_EQ(static_cast<unsigned char>(undamaged[pageAt]), TABLE_INTERIOR);
            ASSERT_EQ(static_cast<unsigned char>(undamaged[(c.value - 1) * pageSize]), INDEX_LEAF);
        } else if (c.kind == CELL_POINTER) {
            const unsigned char flag = static_cast<unsigned char>(undamaged[pageAt]);
            ASSERT_TRUE(flag == TABLE_LEAF || flag == TABLE_INTERIOR);
            ASSERT_EQ(c.at - pageAt, flag == TABLE_LEAF ? LEAF_FIRST_POINTER_LOW_BYTE : INTERIOR_FIRST_POINTER_LOW_BYTE);
            const size_t contentStart = (static_cast<unsigned char>(undamaged[pageAt + CONTENT_START_AT]) << 8)
                | static_cast<unsigned char>(undamaged[pageAt + CONTENT_START_AT + 1]);
            ASSERT_LT((static_cast<unsigned char>(undamaged[c.at - 1]) << 8 | c.value), contentStart);
        } else {
            ASSERT_EQ(cells.count(page), 1u);
            const auto &starts = cells.at(page);
            ASSERT_NE(std::find(starts.begin(), starts.end(), c.at % pageSize), starts.end());
            ASSERT_NE(static_cast<unsigned char>(undamaged[c.at]) & MORE_BYTES, 0);
        }
        std::string bytes = undamaged;
        bytes[c.at] = static_cast<char>(c.value);
        const std::vector<testsupport::Fault> faults = oracle.faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

// A chat table's rowid written over with the next row's (the sweep's finds,
// kept): the chat of rowid 5, "Group A", read as a second chat 6 beside
// "Group B", whose messages are linked to chat 6; and a link of
// chat_message_join read under the next link's rowid. A link is told by its
// chat and message, so both links of one rowid are the table's; of two
// chats of one rowid, the one whose neighbours leave room for a chat the
// links and members name and no chat row has is that chat. Every message
// stays in its chat.
TEST_F(SeekerFlipSweepTest, AChatTablesRowidWrittenOverKeepsEveryMessageInItsChat)
{
    const unsigned char MORE_BYTES = 0x80;
    const struct {
        const char *table;
        long long rowid;
    } cases[] = {{"chat", 5}, {"chat_message_join", 299}};
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
    testsupport::writeSmsDb(path, content);
    const testsupport::SmsFlipOracle oracle(content, path, scratch.path());
    const std::string &undamaged = oracle.undamaged();
    const testsupport::FileStructure structure(undamaged);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.rowid));
        const auto cells = structure.leafCells(testsupport::rootPageOf(path, c.table));
        const auto cell = std::find_if(cells.begin(), cells.end(),
                                       [&](const testsupport::FileStructure::Cell &one) { return one.rowid == c.rowid; });
        ASSERT_TRUE(cell != cells.end() && cell + 1 != cells.end());
        ASSERT_EQ((cell + 1)->rowid, c.rowid + 1);
        // The rowid's last byte follows the payload size's.
        size_t at = cell->start;
        while (static_cast<unsigned char>(undamaged[at]) & MORE_BYTES)
            ++at;
        ++at;
        while (static_cast<unsigned char>(undamaged[at]) & MORE_BYTES)
            ++at;
        std::string bytes = undamaged;
        ASSERT_NE(static_cast<unsigned char>(bytes[at]) & ~MORE_BYTES, 0x7F);
        ++bytes[at];
        const std::vector<testsupport::Fault> faults = oracle.faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

// Whole bytes of an address book written over (the sweep's finds, kept):
// the right child of the root of the full-text index's docsize table, of
// two columns, made to name a freed leaf of deleted contacts, while the
// leaf it named lies where nothing reaches (its rows, of other columns than
// the tree's own leaves, are no rows of the tree's); the segdir table's
// root page number made to name such a leaf (a freed page of rows none of
// the table's stays the freelist's); the content table root's first cell
// pointer made to name the zeros of the unallocated gap below its cells
// (no cell: no child is page 0, and the range of its lost pointer stays
// open for the leaf it named); the old root in the freed schema record of
// a dropped table of 4 columns made to name a freed leaf of deleted
// contacts (rows of another column count are none of that table's); the
// content root's content start made higher, into a cell, past which its
// bytes read as cells that no pointer names (the cells named below it are
// the page's). Every contact keeps its place, the deleted ones included.
TEST_F(SeekerFlipSweepTest, AWholeByteOfAnAddressBookWrittenOverLosesNoContact)
{
    const unsigned char TABLE_INTERIOR = 0x05;
    const unsigned char TABLE_LEAF = 0x0D;
    const size_t RIGHT_CHILD_LOW_BYTE = 11;
    const size_t FIRST_POINTER_LOW_BYTE = 13;
    const size_t CONTENT_START_AT = 5;
    const std::string path = fixture.file("AddressBook.sqlitedb");
    testsupport::writeFlipSweepBook(path);
    const testsupport::ContactsFlipOracle oracle(path, scratch.path());
    const std::string &undamaged = oracle.undamaged();
    const size_t pageSize = testsupport::FLIP_SWEEP_BOOK_PAGE;
    const std::vector<unsigned> freed = testsupport::FileStructure(undamaged).freelistPages();
    auto pageAt = [&](unsigned page) { return (page - 1) * pageSize; };
    auto freedLeaf = [&](unsigned page) {
        return static_cast<unsigned char>(undamaged[pageAt(page)]) == TABLE_LEAF
            && std::find(freed.begin(), freed.end(), page) != freed.end();
    };
    auto rootByteOf = [&](const std::string &table) {
        return undamaged.find("table" + table + table) + std::strlen("table") + 2 * table.size();
    };
    const std::string SEGDIR = "ABPersonFullTextSearch_segdir";
    const size_t segdirRoot = rootByteOf(SEGDIR);
    const size_t droppedRoot = rootByteOf("ABPersonOld");
    const unsigned docsize = testsupport::rootPageOf(path, "ABPersonFullTextSearch_docsize");
    const unsigned content = testsupport::rootPageOf(path, testsupport::ContactsFlipOracle::CONTENT_TABLE);
    const struct {
        const char *name;
        size_t at;
        unsigned char value;
    } cases[] = {{"the docsize root's right child", pageAt(docsize) + RIGHT_CHILD_LOW_BYTE, 58},
                 {"the segdir table's root page", segdirRoot, 53},
                 {"the content root's first cell pointer", pageAt(content) + FIRST_POINTER_LOW_BYTE, 158},
                 {"a dropped table's old root", droppedRoot, 51},
                 {"the content root's content start", pageAt(content) + CONTENT_START_AT + 1, 176}};
    ASSERT_EQ(static_cast<unsigned char>(undamaged[pageAt(docsize)]), TABLE_INTERIOR);
    ASSERT_EQ(static_cast<unsigned char>(undamaged[pageAt(content)]), TABLE_INTERIOR);
    ASSERT_EQ(static_cast<unsigned char>(undamaged[segdirRoot]), testsupport::rootPageOf(path, SEGDIR));
    ASSERT_TRUE(freedLeaf(cases[0].value) && freedLeaf(cases[1].value) && freedLeaf(cases[3].value));
    ASSERT_TRUE(freedLeaf(static_cast<unsigned char>(undamaged[droppedRoot]))) << "the dropped table's root";
    // The pointer names a place below the first cell, in the zeroed gap.
    auto be16At = [&](size_t at) {
        return static_cast<size_t>((static_cast<unsigned char>(undamaged[at]) << 8) | static_cast<unsigned char>(undamaged[at + 1]));
    };
    const size_t contentStart = be16At(pageAt(content) + CONTENT_START_AT);
    const size_t pointer = (be16At(cases[2].at - 1) & 0xFF00) | cases[2].value;
    ASSERT_LT(pointer, contentStart);
    ASSERT_GT((contentStart & 0xFF00) | cases[4].value, contentStart) << "the content start made higher";
    ASSERT_EQ(undamaged.substr(pageAt(content) + pointer, 4), std::string(4, '\0'));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = undamaged;
        bytes[c.at] = static_cast<char>(c.value);
        const std::vector<testsupport::Fault> faults = oracle.faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

// A freelist entry damaged to name a leaf of the schema's tree, or the
// interior root of the table of messages or contacts, while the freed page
// it named lies where nothing reaches (a freed schema leaf among them,
// which names a dropped table's freed root; freed leaves of deleted
// contacts): SQLite reads the schema and the table whole, and so do the
// readers, the rows of the page nothing reaches still deleted ones. Every
// contact and message keeps its place, whichever entry of the first trunk
// it was.
TEST_F(SeekerFlipSweepTest, AFreelistEntryNamingALivePageLosesNoRow)
{
    const size_t FIRST_ENTRY_AT = 8;
    const size_t PAGE_NUMBER_BYTES = 4;
    const unsigned char TABLE_LEAF = 0x0D;
    const unsigned char TABLE_INTERIOR = 0x05;
    for (const bool sms : {true, false}) {
        SCOPED_TRACE(sms ? "sms.db" : "address book");
        const std::string path = fixture.file(sms ? "sms.db" : "AddressBook.sqlitedb");
        std::unique_ptr<testsupport::DamageOracle> oracle;
        if (sms) {
            const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
            testsupport::writeSmsDb(path, content);
            oracle = std::make_unique<testsupport::SmsFlipOracle>(content, path, scratch.path());
        } else {
            testsupport::writeFlipSweepBook(path);
            oracle = std::make_unique<testsupport::ContactsFlipOracle>(path, scratch.path());
        }
        const std::string &undamaged = oracle->undamaged();
        const testsupport::FileStructure structure(undamaged);
        const size_t pageSize = structure.pageSize();
        auto flagOf = [&](unsigned page) { return static_cast<unsigned char>(undamaged[(page - 1) * pageSize]); };
        const std::vector<unsigned> schema = structure.treePages(1);
        const auto leaf = std::find_if(schema.begin(), schema.end(),
                                       [&](unsigned page) { return page != 1 && flagOf(page) == TABLE_LEAF; });
        ASSERT_NE(leaf, schema.end()) << "the schema's tree has one page";
        const unsigned root =
            testsupport::rootPageOf(path, sms ? "message" : testsupport::ContactsFlipOracle::CONTENT_TABLE);
        ASSERT_EQ(flagOf(root), TABLE_INTERIOR);
        // The first trunk, then its entries.
        const std::vector<unsigned> freelist = structure.freelistPages();
        ASSERT_GE(freelist.size(), 2u) << "the freelist has no entry";
        const size_t trunkAt = (freelist.front() - 1) * pageSize;
        for (size_t entry = 1; entry < freelist.size() && entry * PAGE_NUMBER_BYTES <= pageSize - FIRST_ENTRY_AT;
             ++entry) {
            const size_t at = trunkAt + FIRST_ENTRY_AT + (entry - 1) * PAGE_NUMBER_BYTES;
            if (testsupport::be32At(undamaged, at) != freelist[entry])
                break;
            for (const unsigned named : {*leaf, root}) {
                SCOPED_TRACE("entry " + std::to_string(entry) + ", page " + std::to_string(freelist[entry]) +
                             " made " + std::to_string(named));
                std::string bytes = undamaged;
                testsupport::putBe32(bytes, at, named);
                const std::vector<testsupport::Fault> faults = oracle->faults(bytes, scratch.path());
                EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
            }
        }
    }
}

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnSmsDbsLogMisplacesOrHidesAMessage)
{
    // A sample of the 333,000 flips of the log's header, its frame headers
    // and the structure of its frames' pages.
    const size_t EVERY = 2777;
    const testsupport::LoggedSmsDb history = testsupport::loggedSmsHistory();
    const testsupport::LoggedDatabase logged =
        testsupport::writeLogged(fixture.path(), "sms.db", testsupport::loggedSmsContent(history));
    expectNoFault(testsupport::LogFlipOracle(testsupport::smsLogReader(history), logged, "sms.db"), EVERY);
}

// A byte of the last frame of the schema's page written over: SQLite stops
// before that commit, and the contacts it added live only in its frames,
// read by the schema of their own state, which the damage must not lose.
TEST_F(SeekerFlipSweepTest, ADamagedSchemaFrameOfTheLogLosesNoContact)
{
    const size_t LOG_HEADER_BYTES = 32;
    const size_t FRAME_HEADER_BYTES = 24;
    const size_t FILE_HEADER = 100;
    const size_t CELL_COUNT_HIGH = 3;
    const char *const BOOK = "AddressBook.sqlitedb";
    const testsupport::LoggedDatabase logged = testsupport::writeLogged(
        fixture.path(), BOOK, testsupport::loggedBookContent(testsupport::loggedAddressBook()));
    const testsupport::LogFlipOracle oracle(testsupport::contactsLogReader(), logged, BOOK);
    const std::string &log = oracle.undamaged();
    const size_t frameBytes = FRAME_HEADER_BYTES + testsupport::pageSizeOf(testsupport::readFile(logged.path));
    size_t lastSchemaFrame = 0;
    for (size_t at = LOG_HEADER_BYTES; at + frameBytes <= log.size(); at += frameBytes) {
        if (log.compare(at, 4, std::string("\0\0\0\1", 4)) == 0)
            lastSchemaFrame = at;
    }
    ASSERT_NE(lastSchemaFrame, 0u);
    const struct {
        const char *what;
        size_t at;
        unsigned char mask;
    } cases[] = {{"its cell count's high byte", FILE_HEADER + CELL_COUNT_HIGH, 0x10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = log;
        damaged[lastSchemaFrame + FRAME_HEADER_BYTES + c.at] ^= static_cast<char>(c.mask);
        const std::vector<testsupport::Fault> faults = oracle.faults(damaged, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
    }
}

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnAddressBooksLogHidesAContact)
{
    // A sample of the 226,000 flips of the log's header, its frame headers
    // and the structure of its frames' pages.
    const size_t EVERY = 1879;
    const char *const BOOK = "AddressBook.sqlitedb";
    const testsupport::LoggedDatabase logged = testsupport::writeLogged(
        fixture.path(), BOOK, testsupport::loggedBookContent(testsupport::loggedAddressBook()));
    expectNoFault(testsupport::LogFlipOracle(testsupport::contactsLogReader(), logged, BOOK), EVERY);
}
