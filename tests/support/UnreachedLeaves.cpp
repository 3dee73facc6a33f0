#include "CarveKit.h"

#include "carve/BtreePage.h"
#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"
#include "TempDir.h"

#include <algorithm>
#include <cassert>

namespace testsupport {

namespace btree = quelt::sqlite::btree;
using quelt::sqlite::BtreeCell;
using quelt::sqlite::PageMap;
using quelt::sqlite::SqliteFacility;

namespace {

const unsigned PAGE = 512;
const char *const LOG_TABLE = "CREATE TABLE log (id INTEGER PRIMARY KEY, body TEXT, stamp INTEGER)";
// Rowids of three-byte varints, so that a moved one keeps its cell's length.
const long long LEAST_THREE_BYTE_ROWID = 1LL << 14;
const long long LAST_THREE_BYTE_ROWID = (1LL << 21) - 1;
const long long WIDEN = 1000000;
const long long FIRST_ROWID = LEAST_THREE_BYTE_ROWID + WIDEN;
const unsigned MOVED_ROWID_BYTES = 3;
// Two live rows of these bytes of text and six deleted ones fill a leaf:
// the next row starts a new leaf, and the deletes leave it full enough
// that SQLite does not merge it with a neighbour.
const size_t LIVE_TEXT = 150;
const long long DELETED_PER_LEAF = 6;
const long long ROWS_PER_LEAF = DELETED_PER_LEAF + 2;

SqlRow logRow(long long rowid, bool live)
{
    std::string body = live ? patternText(LIVE_TEXT, static_cast<unsigned>(rowid)) : "gone " + std::to_string(rowid);
    return {SqlValue::of(rowid), SqlValue::text(body), SqlValue::of(1700000000 + rowid)};
}

void putThreeByteVarint(std::string &bytes, size_t at, long long value)
{
    assert(value >= LEAST_THREE_BYTE_ROWID && value <= LAST_THREE_BYTE_ROWID);
    const unsigned GROUP = 7;
    const unsigned LOW = 0x7F;
    const unsigned MORE = 0x80;
    bytes[at] = static_cast<char>(MORE | ((value >> (2 * GROUP)) & LOW));
    bytes[at + 1] = static_cast<char>(MORE | ((value >> GROUP) & LOW));
    bytes[at + 2] = static_cast<char>(value & LOW);
}

// Gives the cell of a leaf at `base` of the file the rowid rowid + by.
void moveRowid(std::string &file, size_t base, const BtreeCell &cell, long long by, CarveFixture &fixture)
{
    long long payload = 0;
    unsigned payloadBytes = 0;
    SqliteFacility::decodeVarint(reinterpret_cast<const unsigned char *>(&file[base + cell.start]), PAGE - cell.start,
                                 payload, payloadBytes);
    assert(SqliteFacility::varintLength(static_cast<unsigned long long>(cell.rowid)) == MOVED_ROWID_BYTES);
    putThreeByteVarint(file, base + cell.start + payloadBytes, cell.rowid + by);
    auto row = fixture.rows.find(cell.rowid);
    fixture.rows[cell.rowid + by] = row->second;
    fixture.rows.erase(row);
}

// The rowid whose values a row of the log table holds: its own, or with
// shared rowids, for a live row, that of the first leaf's row of its place,
// whose rowid it takes too.
long long rowidOfValues(long long rowid, bool live, LeafRowids rowids)
{
    return live && rowids == LeafRowids::Shared ? FIRST_ROWID + (rowid - FIRST_ROWID) % ROWS_PER_LEAF : rowid;
}

// Moves the rowids of the live cells of every leaf of the file: overlapping,
// lowers the first by WIDEN and raises the last as much, so that each leaf's
// range holds every other leaf's rows; shared, gives each the rowid of the
// first leaf's row of its place.
void moveLiveRowids(std::string &file, LeafRowids rowids, CarveFixture &fixture)
{
    const unsigned pages = static_cast<unsigned>(file.size() / PAGE);
    std::vector<BtreeCell> cells;
    for (unsigned n = 2; n <= pages; ++n) {
        const size_t base = static_cast<size_t>(n - 1) * PAGE;
        if (!PageMap::leafCells(&file[base], n, PAGE, cells) || cells.empty())
            continue;
        auto range = std::minmax_element(cells.begin(), cells.end(),
                                         [](const BtreeCell &a, const BtreeCell &b) { return a.rowid < b.rowid; });
        if (rowids == LeafRowids::Overlapping) {
            moveRowid(file, base, *range.first, -WIDEN, fixture);
            moveRowid(file, base, *range.second, WIDEN, fixture);
            continue;
        }
        for (const BtreeCell &cell : cells) {
            const long long by = rowidOfValues(cell.rowid, true, rowids) - cell.rowid;
            if (by != 0)
                moveRowid(file, base, cell, by, fixture);
        }
    }
}

} // namespace

std::string unreachedLeavesPath(const std::string &dir, unsigned leaves, LeafRowids rowids)
{
    static const char *const NAMES[] = {"disjoint-", "overlapping-", "shared-"};
    return dir + "/" + NAMES[static_cast<int>(rowids)] + std::to_string(leaves) + ".db";
}

CarveFixture unreachedLeavesFixture(const std::string &dir, unsigned leaves, LeafRowids rowids)
{
    CarveFixture fixture;
    fixture.path = unreachedLeavesPath(dir, leaves, rowids);
    fixture.createTable = LOG_TABLE;
    fixture.rowidAlias = 0;
    assert(FIRST_ROWID + ROWS_PER_LEAF * leaves + (rowids == LeafRowids::Overlapping ? WIDEN : 0)
           <= LAST_THREE_BYTE_ROWID);
    {
        SqliteFixture db(fixture.path, PAGE);
        db.exec(LOG_TABLE);
        db.exec("BEGIN");
        for (long long rowid = FIRST_ROWID; rowid < FIRST_ROWID + ROWS_PER_LEAF * leaves; ++rowid) {
            const long long place = (rowid - FIRST_ROWID) % ROWS_PER_LEAF;
            const bool live = place == 0 || place == ROWS_PER_LEAF - 1;
            SqlRow row = logRow(rowidOfValues(rowid, live, rowids), live);
            row[0] = SqlValue::of(rowid);
            db.insert("log", row);
            row[0] = SqlValue::null(); // the rowid alias, stored as NULL
            fixture.rows[rowid] = row;
        }
        // Newest first: each freed cell lies just below the last one, whose
        // freeblock it joins with its head whole.
        for (long long first = FIRST_ROWID + ROWS_PER_LEAF * (leaves - 1); first >= FIRST_ROWID; first -= ROWS_PER_LEAF) {
            for (long long rowid = first + DELETED_PER_LEAF; rowid > first; --rowid) {
                db.erase("log", rowid);
                fixture.deleted.insert(rowid);
            }
        }
        db.exec("COMMIT");
    }
    std::string file = readFile(fixture.path);
    if (rowids != LeafRowids::Disjoint)
        moveLiveRowids(file, rowids, fixture);
    // The root keeps its header alone, without the rows of its leaf days.
    const size_t root = static_cast<size_t>(rootPageOf(fixture.path, "log") - 1) * PAGE;
    file.replace(root, PAGE, PAGE, '\0');
    file[root] = static_cast<char>(btree::TABLE_INTERIOR);
    putBe16(file, root + btree::CONTENT_START, PAGE);
    writeFile(fixture.path, file);
    return fixture;
}

} // namespace testsupport
