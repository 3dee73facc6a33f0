// What the carver takes each page for, from hand-made images.
#include "carve/BtreePage.h"
#include "carve/PageMap.h"
#include "CarveKit.h"
#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using quelt::sqlite::PageMap;
using namespace quelt::sqlite::btree;
using namespace testsupport;

TEST(PageMapTest, LoopsInTheFreelistAndInOverflowChainsEnd)
{
    const unsigned PAGE = 512;
    std::string image = sqliteImage(8, PAGE);
    // A freelist trunk on page 2 whose successor is itself, with leaf 3.
    putBe32(image, 32, 2);
    putBe32(image, PAGE + 0, 2);
    putBe32(image, PAGE + TRUNK_LEAF_COUNT, 1);
    putBe32(image, PAGE + TRUNK_LEAVES, 3);
    // Page 4: a table leaf with one cell of 1200 payload bytes, whose
    // overflow chain runs 5 -> 6 -> 5.
    const size_t leaf = 3 * PAGE;
    image[leaf] = TABLE_LEAF;
    putBe16(image, leaf + CELL_COUNT, 1);
    putBe16(image, leaf + LEAF_HEADER, 200);
    image[leaf + 200] = static_cast<char>(0x80 | (1200 >> 7));
    image[leaf + 201] = static_cast<char>(1200 & 0x7F);
    image[leaf + 202] = 1; // rowid
    // Its record: one blob of the rest (serial type 12 + 2 * 1197).
    image[leaf + 203] = 3;
    image[leaf + 204] = static_cast<char>(0x80 | (2406 >> 7));
    image[leaf + 205] = static_cast<char>(2406 & 0x7F);
    unsigned local = 39 + (1200 - 39) % (PAGE - PAGE_NUMBER_BYTES); // the payload kept on the page
    putBe32(image, leaf + 203 + local, 5);
    putBe32(image, 4 * PAGE, 6);
    putBe32(image, 5 * PAGE, 5);
    // Page 7: an interior table page; page 8: an index leaf.
    image[6 * PAGE] = TABLE_INTERIOR;
    image[7 * PAGE] = INDEX_LEAF;

    PageMap map;
    map.build(image.data(), 8, PAGE, PAGE, "t", 2);
    const PageMap::Kind expected[] = {PageMap::KIND_UNKNOWN,   PageMap::KIND_FREE,       PageMap::KIND_FREE,
                                      PageMap::KIND_TABLE_LEAF, PageMap::KIND_NO_RECORDS, PageMap::KIND_NO_RECORDS,
                                      PageMap::KIND_NO_RECORDS, PageMap::KIND_INDEX};
    for (unsigned page = 1; page <= 8; ++page)
        EXPECT_EQ(int(map.kindOf(page)), int(expected[page - 1])) << page;
    EXPECT_EQ(int(map.kindOf(9)), int(PageMap::KIND_UNKNOWN));
}

TEST(PageMapTest, TablesOfTheCarvedTablesShapeAreCarvedTooOthersNot)
{
    TempDir dir;
    const std::string path = dir.file("chats.db");
    {
        SqliteFixture db(path, 512);
        for (const char *table : {"chat_a", "chat_b", "other"}) {
            db.exec(std::string("CREATE TABLE ") + table + " (id INTEGER PRIMARY KEY, body TEXT)");
            db.insert(table, {SqlValue::null(), SqlValue::text("hello")});
        }
        db.close();
    }
    const std::string image = readFile(path);
    const unsigned pages = static_cast<unsigned>(image.size() / 512);
    ASSERT_EQ(pages, 4u); // the schema, then one leaf per table in creation order

    PageMap alone, both;
    alone.build(image.data(), pages, 512, 512, "chat_a");
    both.build(image.data(), pages, 512, 512, "chat_a", 1, {"CHAT_B"});
    EXPECT_EQ(int(alone.kindOf(3)), int(PageMap::KIND_NO_RECORDS));
    for (unsigned page : {2u, 3u})
        EXPECT_EQ(int(both.kindOf(page)), int(PageMap::KIND_TABLE_LEAF)) << page;
    EXPECT_EQ(int(both.kindOf(4)), int(PageMap::KIND_NO_RECORDS));
}

TEST(PageMapTest, EachLeafOfTwoTablesRowsGoesToOneOfThem)
{
    // Two tables of one shape whose trees meet, or leaves of theirs that
    // nothing reaches: each leaf of their rows is carved for one of the two
    // tables, whichever is carved, never for both or for neither. The two
    // carved together name that table as the page's, but where the file
    // does not tell: rowids alone tell nothing between tables carved alike.
    // A leaf the divider keys of both fit alike is undecided; a freed leaf
    // that the freelist lost is no table's.
    struct Case {
        const char *name;
        CarveFixture (*build)(const std::string &dir);
        const char *first;
        const char *second;
        unsigned undecided;
        unsigned freed;
    };
    const Case cases[] = {
        // The schema gives both one root: none of its leaves is told.
        {"shared root", orphanBesideSharedRootFixture, "log_alpha", "log_beta", 6, 0},
        // The second's child pointer turned to the first's leaf: the first's
        // leaf and the second's own fit both pointers alike where the two
        // tables hold the same rowids.
        {"interleaved rowids", interleavedStrayFirstFixture, "log_one", "log_two", 0, 0},
        {"the same rowids", sameRowidsStrayFixture, "log_one", "log_two", 2, 0},
        // Freed leaves of the first's rows with their cells.
        {"freed leaves the freelist lost", lostFreedLeavesFixture, "log_one", "log_two", 0, 3},
    };
    TempDir dir;
    const unsigned PAGE = 1024;
    const std::vector<std::string> columns{"id", "body", "stamp"};
    auto carvedFor = [](const PageMap &map, unsigned n) {
        return map.kindOf(n) == PageMap::KIND_TABLE_LEAF || map.kindOf(n) == PageMap::KIND_FREE;
    };
    for (const Case &c : cases) {
        CarveFixture fixture = c.build(dir.path());
        const std::string image = readFile(fixture.path);
        const unsigned pages = static_cast<unsigned>(image.size() / PAGE);
        PageMap first, second, both;
        first.build(image.data(), pages, PAGE, PAGE, c.first, 1, {}, columns);
        second.build(image.data(), pages, PAGE, PAGE, c.second, 1, {}, columns);
        both.build(image.data(), pages, PAGE, PAGE, c.first, 1, {c.first, c.second}, columns);
        PageMap::TableWalk walk;
        both.describeTables({c.first, c.second}, walk);
        ASSERT_EQ(walk.tableOfPage.size(), pages + 1u);
        unsigned leaves = 0, undecided = 0, freed = 0;
        for (unsigned n = 2; n <= pages; ++n) {
            std::string page = image.substr(static_cast<size_t>(n - 1) * PAGE, PAGE);
            if (page[0] != TABLE_LEAF || page.find(" entry ") == std::string::npos)
                continue;
            ++leaves;
            EXPECT_NE(carvedFor(first, n), carvedFor(second, n)) << c.name << ", page " << n;
            const bool listed = std::count(walk.undecided.begin(), walk.undecided.end(), n) == 1;
            const bool freedLeaf = !listed && both.kindOf(n) == PageMap::KIND_FREE;
            undecided += listed;
            freed += freedLeaf && walk.tableOfPage[n] == PageMap::NO_TABLE;
            if (!listed && !freedLeaf)
                EXPECT_EQ(walk.tableOfPage[n], carvedFor(first, n) ? 0 : 1) << c.name << ", page " << n;
            else
                EXPECT_EQ(walk.tableOfPage[n], PageMap::NO_TABLE) << c.name << ", page " << n;
        }
        EXPECT_GE(leaves, 4u) << c.name;
        EXPECT_EQ(undecided, c.undecided) << c.name;
        EXPECT_EQ(freed, c.freed) << c.name;
    }
}

TEST(PageMapTest, ATableToldOfIsPlacedAsWhenItIsCarvedAndNotScanned)
{
    // The walk that carves the message table tells of the handle and chat
    // tables too: their pages, and whether SQLite's read of each strays,
    // are what the walk that carves each of them tells; none of their pages
    // is scanned. Undamaged, and with a handle pointer and the link table's
    // root type damaged, so that both reads stray.
    const std::vector<std::string> told{"handle", "chat", "chat_handle_join", "chat_message_join"};
    TempDir dir;
    const std::string path = dir.file("sms.db");
    writeSmsDb(path, groupChatsSmsContent());
    const std::string undamaged = readFile(path);
    const unsigned pageSize = 4096;
    struct Case {
        std::string name;
        std::string image;
        size_t strays; // the tables told of whose reads stray
    };
    const TreeDamage handle =
        treeDamages(path, "handle", {{"the message root", rootPageOf(path, "message")}}, 0).front();
    const TreeDamage links = treeDamages(path, "chat_message_join", {})[2];
    const Case cases[] = {
        {"undamaged", undamaged, 0},
        {handle.name, damaged(undamaged, handle), 1},
        {links.name, damaged(undamaged, links), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string &image = c.image;
        const unsigned pages = static_cast<unsigned>(image.size() / pageSize);
        PageMap all;
        all.build(image.data(), pages, pageSize, pageSize, "message", 1, {}, {}, told);
        std::vector<std::string> names{"message"};
        names.insert(names.end(), told.begin(), told.end());
        PageMap::TableWalk walk;
        all.describeTables(names, walk);
        size_t strays = 0;
        for (size_t t = 0; t < told.size(); ++t) {
            SCOPED_TRACE(told[t]);
            PageMap alone;
            alone.build(image.data(), pages, pageSize, pageSize, told[t]);
            PageMap::TableWalk own;
            alone.describeTables({told[t]}, own);
            const int position = static_cast<int>(t) + 1;
            unsigned owned = 0;
            for (unsigned n = 1; n <= pages; ++n) {
                const bool ownPage = own.tableOfPage[n] == 0;
                EXPECT_EQ(walk.tableOfPage[n] == position, ownPage) << "page " << n;
                EXPECT_TRUE(!ownPage || all.kindOf(n) == PageMap::KIND_NO_RECORDS) << "page " << n;
                owned += ownPage;
            }
            EXPECT_GT(owned, 0u);
            EXPECT_EQ(walk.reads[static_cast<size_t>(position)].strays(), own.reads.front().strays());
            strays += own.reads.front().strays();
        }
        EXPECT_EQ(strays, c.strays);
    }
}
