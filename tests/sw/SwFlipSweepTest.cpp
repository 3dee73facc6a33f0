// A single flipped bit of the file header or of the b-tree structure of
// MM.sqlite (page headers, cell pointers, child pointers, divider keys, cell
// lengths and rowids, freelist trunks, page 1's bytes) costs
// no live row its chat, never shows a row where it does not live, keeps the
// deleted rows the undamaged file gives, and every departure from SQLite's
// own read of the damaged file is said, naming the chat's table. One of the
// header or a frame header of the write-ahead log beside the account's
// logged MM.sqlite gives the rows SQLite's read of the damaged pair gives,
// recovers the rest as deleted, once each, and names the log where SQLite
// leaves frames of it unapplied.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FlipSweep.h"
#include "LogFlipOracle.h"
#include "SqliteFixture.h"
#include "SwContract.h"
#include "SwInProcess.h"
#include "TempDir.h"
#include "WalFixture.h"
#include "carve/PageMap.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using swtest::ChatTreesAccount;
using testsupport::be32At;

// A fixed sample of the flips: every EVERY-th of the file's.
const size_t EVERY = 6;
const unsigned THREADS = 2;
const size_t EXAMPLES = 3;
// The deep chat's root and its interior children.
const size_t INTERIOR_PAGES = 3;

// The faults of every every-th flip of the oracle's file, the undamaged
// file's first.
void expectNoFault(const testsupport::DamageOracle &oracle, size_t every)
{
    const std::string faults = testsupport::faultsOfSample(oracle, every, THREADS, EXAMPLES);
    EXPECT_TRUE(faults.empty()) << faults;
}

// The rowid of the first cell a leaf's (not the first page's) pointers name.
long long firstRowidOf(const std::string &bytes, unsigned page, unsigned pageSize)
{
    const size_t LEAF_HEADER = 8;
    const size_t at = static_cast<size_t>(page - 1) * pageSize;
    size_t cell = at + (be32At(bytes, at + LEAF_HEADER) >> 16);
    auto varint = [&]() {
        long long value = 0;
        for (int i = 0; i < 9; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[cell++]);
            value = (value << 7) | (byte & 0x7F);
            if (byte < 0x80)
                break;
        }
        return value;
    };
    varint(); // the payload's size
    return varint();
}

// Where the entries of the freelist's first trunk lie.
std::vector<size_t> firstTrunkEntries(const std::string &bytes, unsigned pageSize)
{
    const size_t FIRST_TRUNK_AT = 32;
    const size_t TRUNK_COUNT = 4;
    const size_t TRUNK_LEAVES = 8;
    const size_t trunkAt = static_cast<size_t>(be32At(bytes, FIRST_TRUNK_AT) - 1) * pageSize;
    std::vector<size_t> entries;
    for (size_t i = 0; i < be32At(bytes, trunkAt + TRUNK_COUNT); ++i)
        entries.push_back(trunkAt + TRUNK_LEAVES + 4 * i);
    return entries;
}

// An account of one layout and the oracle of its file. As sw does: no
// allocation statistics, whose lock sw's workers would share (this takes
// only while SQLite has not started in this process).
struct JudgedAccount {
    explicit JudgedAccount(const ChatTreesAccount::Layout &layout, long long rounds = 0)
        : account(fixture.file("MM.sqlite"), layout, rounds), oracle(account, scratch.path())
    {
    }
    std::vector<testsupport::Fault> faults(const std::string &damaged) const
    {
        return oracle.faults(damaged, scratch.path());
    }
    // The undamaged file changed by `damage` gives no fault.
    void expectNoFault(const std::function<void(std::string &)> &damage) const
    {
        std::string damaged = oracle.undamaged();
        damage(damaged);
        const std::vector<testsupport::Fault> found = faults(damaged);
        EXPECT_TRUE(found.empty()) << found.size() << " faults, the first: " << found.front().description;
    }

    const int unsharedStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    testsupport::TempDir fixture;
    const ChatTreesAccount account;
    const testsupport::TempDir scratch;
    const swtest::FlipOracle oracle;
};

} // namespace

// A range of a chat's tree whose pointer and the freelist (or another
// chat's pointer) both name one leaf, while a leaf that nothing names begins
// with the same rowid: one written byte may have made either name, so the
// file does not tell which leaf the range holds. Either way no row is shown
// in a chat it does not live in, and no live row is shown deleted.
TEST(SwFlipSweep, NoRowIsShownWhereTheFreelistAndAPointerNameOneOfTwoLeavesOfARange)
{
    const JudgedAccount judged(ChatTreesAccount::deep());
    const ChatTreesAccount &account = judged.account;
    const swtest::FlipOracle &oracle = judged.oracle;
    const std::string &bytes = oracle.undamaged();
    const unsigned pageSize = account.pageSize();
    // The free leaf that begins with the highest rowid: the dropped chat's last.
    size_t entryAt = 0;
    unsigned freeLeaf = 0;
    for (size_t at : firstTrunkEntries(bytes, pageSize)) {
        const unsigned page = be32At(bytes, at);
        const size_t pageAt = static_cast<size_t>(page - 1) * pageSize;
        const bool leafWithRows = bytes[pageAt] == '\x0d' && (be32At(bytes, pageAt + 1) & 0xFFFF) != 0;
        if (leafWithRows && (freeLeaf == 0 || firstRowidOf(bytes, page, pageSize) > firstRowidOf(bytes, freeLeaf, pageSize))) {
            freeLeaf = page;
            entryAt = at;
        }
    }
    ASSERT_NE(freeLeaf, 0u);
    int chat = 0;
    while (chat < ChatTreesAccount::TREES &&
           firstRowidOf(bytes, account.leavesOf(chat).back(), pageSize) != firstRowidOf(bytes, freeLeaf, pageSize))
        ++chat;
    ASSERT_LT(chat, int{ChatTreesAccount::TREES}) << "no chat's last leaf begins with the free leaf's first rowid";
    const unsigned lastLeaf = account.leavesOf(chat).back();
    ASSERT_EQ(be32At(bytes, account.childPointerAt(chat, ChatTreesAccount::RIGHT_MOST)), lastLeaf);

    // Another chat of several leaves, whose first leaf holds the rowids
    // the chat's first leaf holds.
    const int other = chat == 1 ? 2 : 1;
    ASSERT_EQ(firstRowidOf(bytes, account.leavesOf(other).front(), pageSize),
              firstRowidOf(bytes, account.leavesOf(chat).front(), pageSize));

    const struct {
        const char *name;
        size_t at;
        unsigned page;
    } cases[] = {
        {"the freelist lists the chat's last leaf in place of the free leaf", entryAt, lastLeaf},
        {"the chat's right-most pointer names the free leaf", account.childPointerAt(chat, ChatTreesAccount::RIGHT_MOST),
         freeLeaf},
        {"the chat's first pointer names the other chat's first leaf", account.childPointerAt(chat, ChatTreesAccount::FIRST),
         account.leavesOf(other).front()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        judged.expectNoFault([&](std::string &damaged) { testsupport::putBe32(damaged, c.at, c.page); });
    }
}

TEST(SwFlipSweep, NoSampledFlipOfTheStructureMisplacesOrHidesARow)
{
    // As sw does: no allocation statistics, whose lock the two workers would
    // share (this takes only while SQLite has not started in this process).
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    testsupport::TempDir fixture;
    const ChatTreesAccount account(fixture.file("MM.sqlite"), ChatTreesAccount::deep());
    ASSERT_GE(testsupport::queryPages(account.path(), "SELECT pageno FROM dbstat WHERE pagetype = 'internal' AND name = '" +
                                                           account.tables()[0] + "'")
                  .size(),
              INTERIOR_PAGES)
        << "the deep chat's tree has three levels";
    const testsupport::TempDir scratch;
    expectNoFault(swtest::FlipOracle(account, scratch.path()), EVERY);
}

TEST(SwFlipSweep, NoSampledFlipOfTheLogMisplacesOrHidesARow)
{
    // A sample of the 39,700 flips of the log's header, its frame headers and
    // the structure of its frames' pages.
    const size_t LOG_EVERY = 397;
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    const testsupport::TempDir fixture;
    const ChatTreesAccount account(fixture.path(), ChatTreesAccount::wide(), testsupport::LogShape::CHANGES_IN_LOG);
    expectNoFault(testsupport::LogFlipOracle(swtest::swLogReader(account), account.logged(), swcontract::MESSAGE_DB),
                  LOG_EVERY);
}

// Departures from SQLite's read that keep every row where it lives are said
// all the same, naming the chat: a leaf overwritten by a copy of another
// leaf of its chat (SQLite's read gives that leaf's rows twice, sw once),
// and a leaf's count raised by one over a stale pointer of a deleted cell
// (SQLite's read gives the deleted row as a live one, sw as deleted).
TEST(SwFlipSweep, ADepartureThatKeepsEveryRowIsSaid)
{
    const size_t CELL_COUNT = 3;
    const size_t LEAF_HEADER = 8;
    const JudgedAccount judged(ChatTreesAccount::wide());
    const ChatTreesAccount &account = judged.account;
    const std::string &undamaged = judged.oracle.undamaged();
    const size_t pageSize = account.pageSize();
    auto pageAt = [&](unsigned page) { return static_cast<size_t>(page - 1) * pageSize; };
    const std::vector<unsigned> &leaves = account.leavesOf(0);
    ASSERT_GE(leaves.size(), 3u);
    // The first leaf of the chat whose slot past its pointers names a cell.
    unsigned stale = 0;
    for (unsigned leaf : leaves) {
        const size_t count = (static_cast<unsigned char>(undamaged[pageAt(leaf) + CELL_COUNT]) << 8) |
                             static_cast<unsigned char>(undamaged[pageAt(leaf) + CELL_COUNT + 1]);
        const size_t slot = pageAt(leaf) + LEAF_HEADER + 2 * count;
        const unsigned named = (static_cast<unsigned char>(undamaged[slot]) << 8) | static_cast<unsigned char>(undamaged[slot + 1]);
        if (stale == 0 && named > LEAF_HEADER + 2 * count && named < pageSize)
            stale = leaf;
    }
    ASSERT_NE(stale, 0u) << "no leaf keeps a stale pointer";
    struct Case {
        const char *name;
        std::function<void(std::string &)> damage;
    };
    const Case cases[] = {
        {"a leaf overwritten by a copy of another leaf of its chat",
         [&](std::string &bytes) {
             bytes.replace(pageAt(leaves[1]), pageSize, undamaged.substr(pageAt(leaves[2]), pageSize));
         }},
        {"a leaf's count raised over a stale pointer",
         [&](std::string &bytes) { ++bytes[pageAt(stale) + CELL_COUNT + 1]; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        judged.expectNoFault(c.damage);
    }
}

// A chat table whose declaration one damaged byte changed a column's name
// in, which SQLite reads under that name, or the message's type, which
// SQLite reads in another affinity, or split a name in two or joined one to
// its type, which SQLite reads in another layout of columns, or took a
// blank into a name or made one of its letters one (SQLite reads a name cut
// there, the rest of it a type), or split a type, or a name from its type,
// by a comma: the column keeps its messages, the deleted ones included.
TEST(SwFlipSweep, AColumnWhoseNameOneByteChangedKeepsItsMessages)
{
    const JudgedAccount judged(ChatTreesAccount::deep());
    const std::string &undamaged = judged.oracle.undamaged();
    const unsigned char ONE_BIT = 1;
    const struct {
        const char *text;
        size_t at;
        unsigned char change;
    } cases[] = {{" MesLocalID ", 2, ONE_BIT},      {" CreateTime ", 2, ONE_BIT},
                 {" Message ", 2, ONE_BIT},         {" Message TEXT", 9, ONE_BIT},
                 {"(TableVer ", 4, 'l' ^ ','},      {" CreateTime INTEGER", 11, ' ' ^ '$'},
                 {" CreateTime ", 0, ' ' ^ 0xA0},   {" Message ", 1, 'M' ^ '\r'},
                 {" CreateTime ", 4, 'a' ^ ' '},    {" Message ", 3, 's' ^ '\r'},
                 {" MesSvrID INTEGER", 13, 'E' ^ ','}, {" CreateTime INTEGER", 10, 'e' ^ ','},
                 {"(TableVer INTEGER", 10, 'I' ^ ','}};
    for (const std::string &table : judged.account.tables()) {
        const size_t declaration = undamaged.find("CREATE TABLE " + table + " (");
        ASSERT_NE(declaration, std::string::npos);
        for (const auto &c : cases) {
            SCOPED_TRACE(table + ":" + c.text);
            const size_t at = undamaged.find(c.text, declaration);
            ASSERT_LT(at, undamaged.find("CREATE", declaration + 1));
            judged.expectNoFault([&](std::string &damaged) { damaged[at + c.at] ^= static_cast<char>(c.change); });
        }
    }
}

// A chat's root page number damaged to name a page below its own root, a
// leaf of another chat's tree, a freed leaf or the root of a table of
// another shape, from which SQLite reads the chat alone, the root of
// another chat, from which it reads that chat's rows twice, or a page past
// the file's end, the schema's own root or 0, for which SQLite reads no
// chat: every row stays in its own chat, and the departure is said. Where
// the chats' columns and rowids do not tell whose a page is,
// sqlite_sequence and the depth of the trees' leaves do.
TEST(SwFlipSweep, ARootNamingAnotherPageOfTheChatsTreesKeepsEveryRowInItsChat)
{
    const size_t INTERIOR_HEADER = 12;
    const JudgedAccount judged(ChatTreesAccount::deep());
    const ChatTreesAccount &account = judged.account;
    const std::string &undamaged = judged.oracle.undamaged();
    const size_t pageSize = account.pageSize();
    const unsigned deepRoot = account.rootOf(0);
    const size_t rootAt = static_cast<size_t>(deepRoot - 1) * pageSize;
    const unsigned firstCell = (static_cast<unsigned char>(undamaged[rootAt + INTERIOR_HEADER]) << 8)
        | static_cast<unsigned char>(undamaged[rootAt + INTERIOR_HEADER + 1]);
    const unsigned interior = be32At(undamaged, rootAt + firstCell);
    const std::vector<unsigned> &deepLeaves = account.leavesOf(0);
    const struct {
        const char *name;
        int chat;
        unsigned page;
    } cases[] = {{"a leaf of its own", 0, deepLeaves[deepLeaves.size() / 2]},
                 {"an interior page of its own", 0, interior},
                 {"a leaf of another chat's", 1, deepLeaves[deepLeaves.size() / 3]},
                 {"a leaf of a chat of more levels", 2, deepLeaves[2]},
                 {"a leaf of a chat of fewer levels", 0, account.leavesOf(1).front()},
                 {"a freed leaf", 1, account.freeLeaf()},
                 {"another table's root", 3, testsupport::rootPageOf(account.path(), ChatTreesAccount::OTHER_TABLE)},
                 {"a page past the file's end", 2, static_cast<unsigned>(undamaged.size() / pageSize) + 1},
                 {"another chat's root", 1, account.rootOf(2)},
                 {"the root of a chat of more rows", 2, account.rootOf(0)},
                 {"the schema's root", 3, 1},
                 {"no page", 3, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string &table = account.tables()[static_cast<size_t>(c.chat)];
        // The schema record's type, name, table name and root page.
        const size_t names = undamaged.find("table" + table + table);
        ASSERT_NE(names, std::string::npos);
        const size_t root = names + 5 + 2 * table.size();
        // One byte of root page number, as SQLite writes one below 128.
        const unsigned char ONE_BYTE_LIMIT = 0x80;
        ASSERT_EQ(static_cast<unsigned char>(undamaged[root]), account.rootOf(c.chat));
        ASSERT_LT(c.page, ONE_BYTE_LIMIT);
        judged.expectNoFault([&](std::string &damaged) { damaged[root] = static_cast<char>(c.page); });
    }
}

// A single-leaf chat's root page number damaged to name another chat's
// first leaf, of the same rowids, depth and columns, within the ceilings
// sqlite_sequence keeps, or a freed leaf: the file tells no more than that
// one of the two chats lost the pointer to its leaf (the other chat's
// pointer, or the freelist's entry, may as well have been damaged to name
// this page, the leaf nothing reaches being its own). SQLite reads the other
// page's rows in this chat; the readers show neither leaf's rows in either
// chat, keep them as lost ones and name the tables.
TEST(SwFlipSweep, ARootThatTheFileCannotTellFromAnotherChatsLeafShowsNoRowInAWrongChat)
{
    const JudgedAccount judged(ChatTreesAccount::deep());
    const ChatTreesAccount &account = judged.account;
    const std::string &undamaged = judged.oracle.undamaged();
    const int singleLeafChat = ChatTreesAccount::CHATS - 1;
    ASSERT_EQ(account.leavesOf(singleLeafChat).size(), 1u);
    const std::string &table = account.tables()[static_cast<size_t>(singleLeafChat)];
    const size_t root = undamaged.find("table" + table + table) + 5 + 2 * table.size();
    ASSERT_EQ(static_cast<unsigned char>(undamaged[root]), account.rootOf(singleLeafChat));
    std::vector<std::pair<std::string, unsigned>> named{{"a freed leaf", account.freeLeaf()}};
    for (int other = 1; other < singleLeafChat; ++other)
        named.emplace_back("the first leaf of chat " + std::to_string(other), account.leavesOf(other).front());
    for (const auto &page : named) {
        SCOPED_TRACE(page.first);
        const auto rootNamingIt = [&](std::string &damaged) { damaged[root] = static_cast<char>(page.second); };
        judged.expectNoFault(rootNamingIt);
        std::string damaged = undamaged;
        rootNamingIt(damaged);
        EXPECT_NE(judged.oracle.said(damaged, judged.scratch.path()).find("cannot be told"), std::string::npos);
    }
}

// A child pointer of the schema's interior root damaged to name a page of
// a message's overflow chain, whose bytes of text may read as a leaf cell
// when taken for a leaf whose header was overwritten: the schema's rows
// have five columns, so the page stays the chain's and the message whole.
TEST(SwFlipSweep, ASchemaPointerNamingAnOverflowPageKeepsTheMessageWhole)
{
    const size_t SCHEMA_RIGHT_CHILD_AT = 108;
    const JudgedAccount judged(ChatTreesAccount::deep());
    const ChatTreesAccount &account = judged.account;
    const std::string &undamaged = judged.oracle.undamaged();
    const unsigned pageSize = account.pageSize();
    ASSERT_EQ(undamaged[100], '\x05') << "the schema's root is no interior page";
    std::vector<unsigned> chain;
    for (unsigned page = account.overflowPage(); page != 0 && chain.size() <= undamaged.size() / pageSize;
         page = be32At(undamaged, static_cast<size_t>(page - 1) * pageSize))
        chain.push_back(page);
    ASSERT_GT(chain.size(), 1u);
    for (unsigned page : chain) {
        SCOPED_TRACE("overflow page " + std::to_string(page));
        judged.expectNoFault([&](std::string &damaged) { testsupport::putBe32(damaged, SCHEMA_RIGHT_CHILD_AT, page); });
    }
}

// A chat's leaf whose first row was deleted, and a dropped chat's freed leaf
// whose rows fit the leaf's range closer: a pointer changed to name the
// freed leaf and the freed leaf's freelist entry changed to name the chat's
// leaf read alike, the one leaf named twice, the other by nothing. Either
// way the rows of both go to the lost messages, none to the chat.
TEST(SwFlipSweep, AFreedLeafOfAnotherChatThatFitsARangeCloserShowsNoRowInTheChat)
{
    const JudgedAccount judged(ChatTreesAccount::deep());
    const ChatTreesAccount &account = judged.account;
    const std::string &bytes = judged.oracle.undamaged();
    const unsigned pageSize = account.pageSize();
    const int chat = 2;
    const unsigned leaf = account.leavesOf(chat).at(1);
    const size_t pointerAt = testsupport::rootChildPointerAt(account.path(), account.tables()[chat], 1);
    ASSERT_EQ(be32At(bytes, pointerAt), leaf);
    size_t entryAt = 0;
    for (size_t at : firstTrunkEntries(bytes, pageSize)) {
        if (entryAt == 0 && firstRowidOf(bytes, be32At(bytes, at), pageSize) == firstRowidOf(bytes, leaf, pageSize) - 1)
            entryAt = at;
    }
    ASSERT_NE(entryAt, 0u) << "no freed leaf begins one row before the chat's leaf";
    const unsigned freedLeaf = be32At(bytes, entryAt);
    const struct {
        const char *name;
        size_t at;
        unsigned page;
    } cases[] = {{"the chat's pointer names the freed leaf", pointerAt, freedLeaf},
                 {"the freed leaf's freelist entry names the chat's leaf", entryAt, leaf}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        judged.expectNoFault([&](std::string &damaged) { testsupport::putBe32(damaged, c.at, c.page); });
    }
}

// A leaf's one live cell before a freeblock of deleted rows that reaches
// the page's end, its payload size's last byte written over with a value
// that runs the size into the rowid, so that the cell reads to the page's
// end, over the freeblock: the chain tells where the cell ends, so the
// deleted rows there are still recovered.
TEST(SwFlipSweep, ALiveCellReadOverAFreeblockLosesNoDeletedRowOfIt)
{
    const size_t FIRST_FREEBLOCK = 1;
    const size_t CELL_COUNT = 3;
    const size_t FIRST_POINTER = 8;
    const unsigned char CONTINUES = 0x80;
    const JudgedAccount judged(ChatTreesAccount::deep());
    const ChatTreesAccount &account = judged.account;
    const std::string &bytes = judged.oracle.undamaged();
    const unsigned pageSize = account.pageSize();
    auto be16At = [&bytes](size_t at) { return be32At(bytes, at) >> 16; };
    struct Write {
        size_t at;
        unsigned char value;
    };
    std::vector<Write> writes;
    for (int chat = 0; chat < ChatTreesAccount::CHATS; ++chat) {
        for (unsigned leaf : account.leavesOf(chat)) {
            const size_t at = static_cast<size_t>(leaf - 1) * pageSize;
            const size_t cell = be16At(at + FIRST_POINTER);
            const size_t block = be16At(at + FIRST_FREEBLOCK);
            // One cell whose payload size takes two bytes, then the freeblock.
            if (be16At(at + CELL_COUNT) != 1 || block == 0 || block + be16At(at + block + 2) != pageSize
                || (static_cast<unsigned char>(bytes[at + cell]) & CONTINUES) == 0
                || (static_cast<unsigned char>(bytes[at + cell + 1]) & CONTINUES) != 0)
                continue;
            std::string page = bytes.substr(at, pageSize);
            for (unsigned value = CONTINUES; value <= 0xFF; ++value) {
                page[cell + 1] = static_cast<char>(value);
                quelt::sqlite::BtreeCell read;
                if (quelt::sqlite::PageMap::readCell(reinterpret_cast<const unsigned char *>(page.data()),
                                                     quelt::sqlite::btree::TABLE_LEAF, static_cast<unsigned>(cell),
                                                     pageSize, read)
                    && read.end == pageSize)
                    writes.push_back({at + cell + 1, static_cast<unsigned char>(value)});
            }
        }
    }
    ASSERT_FALSE(writes.empty()) << "no cell before a freeblock reads to its page's end";
    for (const Write &write : writes) {
        SCOPED_TRACE(std::to_string(write.at) + " written over with " + std::to_string(write.value));
        judged.expectNoFault([&](std::string &damaged) { damaged[write.at] = static_cast<char>(write.value); });
    }
}

// A torn write: an interior page of a chat's tree holds the version an
// earlier commit left of it, naming leaves since freed or rebuilt, and not
// those added since. Whatever it names, no row is shown twice in its chat,
// none in another chat, and the chat is named.
TEST(SwFlipSweep, AnInteriorPageTornBackToAnEarlierVersionShowsNoRowTwice)
{
    const long long ROUNDS = 12;
    const JudgedAccount judged(ChatTreesAccount::deep(), ROUNDS);
    const ChatTreesAccount &account = judged.account;
    const size_t pageSize = account.pageSize();
    size_t torn = 0;
    for (const std::string &table : account.tables()) {
        for (unsigned page : testsupport::queryPages(account.path(), "SELECT pageno FROM dbstat WHERE pagetype = "
                                                                     "'internal' AND name = '" + table + "'")) {
            for (const std::string &version : account.earlierVersionsOf(page)) {
                SCOPED_TRACE(table + "'s page " + std::to_string(page) + ", its version " + std::to_string(++torn));
                std::string damaged = judged.oracle.undamaged();
                damaged.replace(static_cast<size_t>(page - 1) * pageSize, pageSize, version);
                const testsupport::TempDir run;
                const swtest::SwOutcome outcome = swtest::recoverInProcess(run.path(), damaged);
                ASSERT_FALSE(outcome.result.empty()) << outcome.said;
                std::set<ChatTreesAccount::Row> seen;
                for (const ChatTreesAccount::Shown &shown : account.shownRows(outcome.result)) {
                    if (shown.chat < 0)
                        continue;
                    EXPECT_TRUE(shown.known && shown.row.chat == shown.chat) << shown.text << " in chat " << shown.chat;
                    EXPECT_TRUE(seen.insert(shown.row).second) << shown.text << " twice";
                }
                EXPECT_TRUE(testsupport::namesTable(outcome.said, table)) << outcome.said;
            }
        }
    }
    EXPECT_GE(torn, ROUNDS) << "too few earlier versions of the chats' interior pages";
}
