#ifndef LOOMFIX_TESTS_CARVEKIT_H
#define LOOMFIX_TESTS_CARVEKIT_H

#include "carve/Record.h"
#include "carve/SeekEventHandler.h"
#include "SqliteFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// A handler that keeps a copy of every record and the order of events.
class CollectingHandler : public quelt::sqlite::SeekEventHandler {
public:
    void seekingPage(unsigned pageNumber) override;
    void seekedPage(unsigned pageNumber) override;
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;

    std::vector<quelt::sqlite::Record> records;
    // "+n" before page n, "-n" after it, "r" for each record.
    std::vector<std::string> events;
};

struct CarveResult {
    unsigned count = 0;
    std::vector<quelt::sqlite::Record> records;
    std::string failure; // the Incident message when the seek failed
};

// Carves the table of the CREATE TABLE text from a database file, read with
// its write-ahead log where walPath is given, with the given number of
// threads (one handler each) and no filter.
CarveResult carve(const std::string &path, const std::string &createTable, bool seekOverflow,
                  unsigned threads, const std::string &walPath = std::string());

// One line per record: page, head offsets and every value, for comparing
// record sets.
std::string describe(const quelt::sqlite::Record &record);

// Whether the record holds the row's values in columns 2 to N.
bool holdsRow(const quelt::sqlite::Record &record, const SqlRow &row);

// A database built in code for one cause of carving faults, with the answer
// key of its carved table: every row ever inserted and which were deleted.
struct CarveFixture {
    std::string path;
    std::string createTable; // what the carver is given
    bool seekOverflow = false;
    int rowidAlias = -1; // the column that holds the rowid, or -1
    std::map<long long, SqlRow> rows; // by rowid; the alias column as NULL
    std::set<long long> deleted;
    // Rows that come back cut, each set in its own form; any other form of
    // such a row is no find. Deleted rows whose tail a newer cell took:
    // found as partial records, the values that survive exact and the cut
    // ones NULL.
    std::set<long long> cutNulled;
    // -- which table owns a page, and chains cut by the page map --
    // Deleted rows whose overflow chain lost a page: found deleted with
    // every value exact but the last, a true prefix marked partial.
    std::set<long long> cutShort;
    // Pages of other live tables: the carved table's stale bytes there are
    // that table's free space, not the carved table's.
    std::set<unsigned> foreignPages;
    // -- end --
    // Live rows whose record header was tampered with so that it and the
    // cell's payload size disagree: found live under their rowid, the
    // record partial and every value the row's or marked partial.
    std::set<long long> tampered;
};

// Each builds its file in the folder dir.
CarveFixture freeblockRowsFixture(const std::string &dir);
CarveFixture emptiedPagesFixture(const std::string &dir);
CarveFixture droppedTableFixture(const std::string &dir);
CarveFixture zeroFilledFixture(const std::string &dir);
CarveFixture overflowRowsFixture(const std::string &dir);
CarveFixture twoColumnFixture(const std::string &dir);
CarveFixture twinTablesFixture(const std::string &dir);
CarveFixture aliasInTheMiddleFixture(const std::string &dir);
CarveFixture outgrownRootFixture(const std::string &dir);
CarveFixture quotedNamesFixture(const std::string &dir);
CarveFixture intPrimaryKeyFixture(const std::string &dir);
CarveFixture descendingKeyFixture(const std::string &dir);
// -- which table owns a page, and chains cut by the page map --
CarveFixture twoDroppedTablesFixture(const std::string &dir);
CarveFixture reusedDroppedPagesFixture(const std::string &dir);
CarveFixture droppedNamesakeFixture(const std::string &dir);
CarveFixture strayChildPointersFixture(const std::string &dir);
CarveFixture chainThroughTrunkFixture(const std::string &dir);
// -- end --

// --- Byte-level cases: merged freeblocks, cut rows, zeroed blocks, names, classes.
CarveFixture mergedStaleHeaderFixture(const std::string &dir);
CarveFixture cutByNewerCellFixture(const std::string &dir);
CarveFixture zeroedBlockFixture(const std::string &dir);
CarveFixture overwrittenStaleCellFixture(const std::string &dir);
CarveFixture lostPointerFixture(const std::string &dir);
CarveFixture oddNameFixture(const std::string &dir);
CarveFixture emptyNameFixture(const std::string &dir);
CarveFixture offClassValuesFixture(const std::string &dir);
// --- End of the byte-level cases.

// --- Live rows kept whatever a page's pointers say; deleted rows that are no rows.
CarveFixture zeroedRootPointersFixture(const std::string &dir);
CarveFixture rewrittenRootPointersFixture(const std::string &dir);
CarveFixture orphanBesideSharedRootFixture(const std::string &dir);
CarveFixture tamperedLiveCellFixture(const std::string &dir);
CarveFixture cutCopiesFixture(const std::string &dir);
CarveFixture manifestFilesFixture(const std::string &dir);
CarveFixture manifestPropertiesFixture(const std::string &dir);
CarveFixture freedCellBeforeCutCellFixture(const std::string &dir);
CarveFixture droppedRowsOnTakenPagesFixture(const std::string &dir);
// --- End of the live-row cases.

// --- Pages two trees meet on, and leaves that no tree reaches.
CarveFixture sharedEmptyRootFixture(const std::string &dir);
CarveFixture treesMeetOnEmptyLeafFixture(const std::string &dir);
// A child pointer of one table turned to a leaf or the root of a table of
// its shape whose rowids fit the pointer's range; the leaf it named is
// reached by no tree. Each names the table carved.
CarveFixture firstStraysToLeafFirstFixture(const std::string &dir);
CarveFixture firstStraysToLeafSecondFixture(const std::string &dir);
CarveFixture firstStraysToRootFirstFixture(const std::string &dir);
CarveFixture firstStraysToRootSecondFixture(const std::string &dir);
CarveFixture secondStraysToLeafFixture(const std::string &dir);
// Two tables of one shape, log_one and log_two: log_two's child pointer
// turned to log_one's leaf of the same place. Their rowids interleave (each
// fixture naming the table carved), or are the same in both.
CarveFixture interleavedStrayFirstFixture(const std::string &dir);
CarveFixture interleavedStraySecondFixture(const std::string &dir);
CarveFixture sameRowidsStrayFixture(const std::string &dir);
// Freed leaves of log_one's deleted rows, with their cells, that the
// freelist lost, beside log_two of its shape; log_one is carved.
CarveFixture lostFreedLeavesFixture(const std::string &dir);
// How the rowids of the leaves of unreachedLeavesFixture lie.
enum class LeafRowids {
    // Each leaf's rowid range is its own.
    Disjoint,
    // Each leaf's live rows have their rowids moved below and above every
    // other leaf's rows: each leaf's range holds every deleted row's rowid.
    Overlapping,
    // Every leaf's live rows are those of the first leaf, their rowids
    // and values, as the old copies of one leaf hold them.
    Shared,
};
// A table of the log shape on `leaves` leaves of 512 bytes that no tree
// reaches: its root lost its cells and its right child pointer names no
// page, so the whole rowid range stays open for them. Each leaf holds two
// live rows around six deleted ones, freed newest first (all but the first
// of them keep their heads).
CarveFixture unreachedLeavesFixture(const std::string &dir, unsigned leaves, LeafRowids rowids);
// The file of that fixture in dir.
std::string unreachedLeavesPath(const std::string &dir, unsigned leaves, LeafRowids rowids);
// --- End of the pages two trees meet on.

// What the carve got wrong against the fixture's key, one line each: a live
// row not found live and exact, a deleted row whose record survives in the
// file not found deleted and exact, a record that is no row of the table,
// a live row called deleted, a deleted row called live.
std::vector<std::string> answerKeyFaults(const CarveFixture &fixture, const CarveResult &result);

} // namespace testsupport

#endif
