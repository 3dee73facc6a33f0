// Each fixture database is carved and checked against its answer key: every
// live row found live and exact, every deleted row whose bytes survive found
// deleted and exact, and no record that is no row of the table.
#include "CarveKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct KeyCase {
    const char *name;
    CarveFixture (*build)(const std::string &dir);
};

const KeyCase KEY_CASES[] = {
    {"small rows deleted into freeblocks", freeblockRowsFixture},
    {"whole pages emptied", emptiedPagesFixture},
    {"dropped table on freelist pages", droppedTableFixture},
    {"zero-filled free space", zeroFilledFixture},
    {"rows with overflow chains", overflowRowsFixture},
    {"two-column table", twoColumnFixture},
    {"two tables of one shape", twinTablesFixture},
    {"rowid alias in the middle", aliasInTheMiddleFixture},
    {"rows kept by a root that outgrew its leaf", outgrownRootFixture},
    {"quoted and bracketed names", quotedNamesFixture},
    {"INT PRIMARY KEY stored in the record", intPrimaryKeyFixture},
    {"INTEGER PRIMARY KEY DESC stored in the record", descendingKeyFixture},
    // -- which table owns a page, and chains cut by the page map --
    {"two dropped tables of one shape", twoDroppedTablesFixture},
    {"dropped table whose pages a live table of its shape reused", reusedDroppedPagesFixture},
    {"dropped table made again under its name", droppedNamesakeFixture},
    {"child pointers swapped, shared by two trees, and a live leaf on the freelist", strayChildPointersFixture},
    {"deleted row whose overflow chain runs through a freelist trunk", chainThroughTrunkFixture},
    // -- end --
};

// --- Byte-level cases.
const KeyCase BYTE_CASES[] = {
    {"merged freeblocks with a stale inner header", mergedStaleHeaderFixture},
    {"rows cut by a newer cell", cutByNewerCellFixture},
    {"secure-delete-zeroed freeblocks", zeroedBlockFixture},
    {"stale cell overwritten by a later stale cell", overwrittenStaleCellFixture},
    {"cell the pointer array lost", lostPointerFixture},
    {"table name with a bar and a line break", oddNameFixture},
    {"table of an empty name", emptyNameFixture},
    {"values of another class than their column", offClassValuesFixture},
};
// --- End of the byte-level cases.

// --- Live rows kept whatever a page's pointers say; deleted rows that are no rows.
const KeyCase LIVE_ROW_CASES[] = {
    {"root leaf whose cell pointers are zeroed", zeroedRootPointersFixture},
    {"root leaf whose cell pointers point into their cells", rewrittenRootPointersFixture},
    {"orphan leaf beside a root two tables share", orphanBesideSharedRootFixture},
    {"live cells whose serial types disagree with their payload size", tamperedLiveCellFixture},
    {"stale copies of live rows cut short by newer cells", cutCopiesFixture},
    {"manifest files beside freelist page lists", manifestFilesFixture},
    {"empty manifest properties beside freelist page lists", manifestPropertiesFixture},
    {"freed cell whose end is the next freed cell's start", freedCellBeforeCutCellFixture},
    {"dropped rows on pages a table of their shape took", droppedRowsOnTakenPagesFixture},
};
// --- End of the live-row cases.

// --- Pages two trees meet on.
const KeyCase MEETING_CASES[] = {
    {"two tables naming one empty root leaf", sharedEmptyRootFixture},
    {"three trees meeting on an empty leaf", treesMeetOnEmptyLeafFixture},
};

// Leaves that no tree reaches.
const KeyCase STRAY_CASES[] = {
    {"first table's child pointer turned to its twin's leaf: the first table", firstStraysToLeafFirstFixture},
    {"first table's child pointer turned to its twin's leaf: the twin", firstStraysToLeafSecondFixture},
    {"first table's child pointer turned to its twin's root: the first table", firstStraysToRootFirstFixture},
    {"first table's child pointer turned to its twin's root: the twin", firstStraysToRootSecondFixture},
    {"twin's child pointer turned to the first table's leaf: the twin", secondStraysToLeafFixture},
    {"interleaved rowids, twin's child pointer turned to the first table's leaf: the first table",
     interleavedStrayFirstFixture},
    {"interleaved rowids, twin's child pointer turned to the first table's leaf: the twin", interleavedStraySecondFixture},
    {"freed leaves the freelist lost", lostFreedLeavesFixture},
    {"leaves of one open rowid range whose ranges overlap",
     [](const std::string &dir) { return unreachedLeavesFixture(dir, 16, LeafRowids::Overlapping); }},
    {"leaves of one open rowid range, each of its own range",
     [](const std::string &dir) { return unreachedLeavesFixture(dir, 16, LeafRowids::Disjoint); }},
    {"leaves of one open rowid range, each holding the first one's live rows",
     [](const std::string &dir) { return unreachedLeavesFixture(dir, 16, LeafRowids::Shared); }},
};
// --- End of the meeting cases.

template <size_t N>
void expectKeysMet(const KeyCase (&cases)[N])
{
    TempDir dir;
    for (const KeyCase &c : cases) {
        CarveFixture fixture = c.build(dir.path());
        for (unsigned threads : {1u, 3u}) {
            CarveResult result = carve(fixture.path, fixture.createTable, fixture.seekOverflow, threads);
            std::vector<std::string> faults = answerKeyFaults(fixture, result);
            std::string listed;
            for (size_t i = 0; i < faults.size() && i < 12; ++i)
                listed += "\n  " + faults[i];
            EXPECT_TRUE(faults.empty()) << c.name << ", " << threads << " threads: " << faults.size() << " faults"
                                        << listed;
        }
    }
}
} // namespace

TEST(CarverAnswerKeyTest, EveryFixtureMeetsItsKey)
{
    expectKeysMet(KEY_CASES);
}

TEST(CarverAnswerKeyTest, ByteLevelFixturesMeetTheirKeys)
{
    expectKeysMet(BYTE_CASES);
}

TEST(CarverAnswerKeyTest, LiveRowFixturesMeetTheirKeys)
{
    expectKeysMet(LIVE_ROW_CASES);
}

TEST(CarverAnswerKeyTest, AnEmptyLeafTreesMeetOnGoesToOneTable)
{
    expectKeysMet(MEETING_CASES);
}

TEST(CarverAnswerKeyTest, EachLeafGoesToTheTableWhoseRowsItContinues)
{
    expectKeysMet(STRAY_CASES);
}
