// One bad child pointer or page header in the address book costs the
// contacts nothing: every live contact is found once, normal, no row of
// another table or of a free page is a normal contact, and the deleted
// contacts of the undamaged file are still found deleted.
#include "ContactsFixtures.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "addressbook/IosAddressBookSeeker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::iab::IosAddressBookSeeker;

namespace {

const char *const CONTENT_TABLE = "ABPersonFullTextSearch_content";
const unsigned PAGE_SIZE = 4096;

// By docid, the statuses of the rows found ("N" normal, "D" deleted, "U"
// unknown), in the order found.
using Found = std::map<long long, std::string>;

// sizeFailure, when given, takes what the seeker says of the file's header
// size ("" when nothing).
Found foundIn(const std::string &path, std::string *sizeFailure = nullptr)
{
    IosAddressBookSeeker seeker(path);
    Incident incident;
    seeker.seek(2, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    if (sizeFailure)
        *sizeFailure = seeker.getRefusalIncident().getMessage();
    Found found;
    for (const auto &row : seeker.getAbPFTSCs()) {
        const unsigned short status = row->getDeletedStatus();
        found[row->getDocid()] += status == Entity::DELETED_STATUS_NORMAL    ? "N"
                                  : status == Entity::DELETED_STATUS_DELETED ? "D"
                                                                             : "U";
    }
    return found;
}

// "n normal, d deleted" over every row found.
std::string figures(const Found &found)
{
    size_t normal = 0, deleted = 0;
    for (const auto &row : found)
        for (char status : row.second)
            (status == 'N' ? normal : deleted) += 1;
    return std::to_string(normal) + " normal, " + std::to_string(deleted) + " deleted";
}

// The docids found normal once and never deleted.
std::vector<long long> liveDocids(const Found &found)
{
    std::vector<long long> live;
    for (const auto &row : found)
        if (row.second == "N")
            live.push_back(row.first);
    return live;
}

} // namespace

TEST(AddressBookDamagedTrees, EveryLiveContactIsFoundOnceNormalWhateverOnePointerOrHeaderSays)
{
    const unsigned CONTACTS = 400;
    const unsigned DELETED_EVERY = 10;
    testsupport::TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    testsupport::writeDroppedIndexBook(path, PAGE_SIZE, CONTACTS, DELETED_EVERY);
    std::vector<long long> live;
    for (unsigned i = 1; i <= CONTACTS; ++i)
        if (i % DELETED_EVERY != 0)
            live.push_back(i);
    const std::string undamaged = testsupport::readFile(path);
    const unsigned freeLeaf = testsupport::freeLeafWithRows(path);
    ASSERT_NE(freeLeaf, 0u);
    const std::vector<testsupport::TreeDamage> damages = testsupport::treeDamages(
        path, CONTENT_TABLE,
        {{"the docsize table's first leaf", testsupport::leavesInKeyOrder(path, "ABPersonFullTextSearch_docsize").front()},
         {"a free page of a dropped table's rows", freeLeaf}});

    // The old index's rows are deleted ones, each contact once.
    const Found sound = foundIn(path);
    EXPECT_EQ(figures(sound), "360 normal, 240 deleted");
    EXPECT_EQ(liveDocids(sound), live);
    for (const testsupport::TreeDamage &damage : damages) {
        SCOPED_TRACE(damage.name);
        testsupport::writeFile(path, testsupport::damaged(undamaged, damage));
        const Found found = foundIn(path);
        EXPECT_EQ(figures(found), figures(sound));
        EXPECT_EQ(found, sound);
    }
}

// The address book is read as SQLite reads it whatever the database size in
// its file header: every page of the file, whose stale size SQLite ignores.
// A valid size larger than the file, which SQLite refuses, is said.
TEST(AddressBookDamagedTrees, TheHeaderSizeCountsOnlyWhereSqliteTakesIt)
{
    const unsigned BEYOND = 3;
    testsupport::TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    testsupport::writeDroppedIndexBook(path, PAGE_SIZE, 400, 10);
    const std::string undamaged = testsupport::readFile(path);
    const unsigned pages = static_cast<unsigned>(undamaged.size() / PAGE_SIZE);
    const Found sound = foundIn(path);
    ASSERT_EQ(figures(sound), "360 normal, 240 deleted");

    struct Case {
        const char *name;
        unsigned inHeader;
        bool stale;
        bool said;
    };
    const Case cases[] = {
        {"a stale size of half the pages", pages / 2, true, false},
        {"a stale size of one page", 1, true, false},
        {"a valid size larger than the file", pages + BEYOND, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(path, testsupport::withHeaderSize(undamaged, c.inHeader, c.stale));
        std::string sizeFailure;
        const Found found = foundIn(path, &sizeFailure);
        EXPECT_EQ(figures(found), figures(sound));
        EXPECT_EQ(found, sound);
        EXPECT_EQ(sizeFailure.find("SQLite itself refuses such a file") != std::string::npos, c.said) << sizeFailure;
    }
}

// A divider key of the content table's root that no longer fits its
// leaves, and a cell count that leaves the root's last child unread: SQLite
// still reads every contact of the first, and all but one leaf's of the
// second. No live contact is found deleted, and the deleted ones are found
// as the undamaged file has them.
TEST(AddressBookDamagedTrees, NoLiveContactIsFoundDeletedWhateverTheRootsKeysOrCountSay)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    testsupport::writeDroppedIndexBook(path, PAGE_SIZE, 400, 10);
    const std::string undamaged = testsupport::readFile(path);
    const Found sound = foundIn(path);
    ASSERT_EQ(figures(sound), "360 normal, 240 deleted");
    for (const testsupport::TreeDamage &damage : {testsupport::firstDividerKeyBitCleared(path, CONTENT_TABLE),
                                                  testsupport::rootCellCountLowered(path, CONTENT_TABLE)}) {
        SCOPED_TRACE(damage.name);
        testsupport::writeFile(path, testsupport::damaged(undamaged, damage));
        const Found found = foundIn(path);
        EXPECT_EQ(figures(found), figures(sound));
        EXPECT_EQ(found, sound);
    }
}
