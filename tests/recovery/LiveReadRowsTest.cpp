// How a table's live read is held against the walk of its cursor: the rows
// SQLite reads from cell pointers that name no cell are left out, whatever
// rowid SQLite read there, and the rows after them keep their places.
#include "carve/LiveReadRows.h"
#include "carve/TableRead.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using quelt::sqlite::LiveReadRows;
using quelt::sqlite::TableRead;

// A leaf of rowids 1, 2, 3 and 4 whose third cell pointer was damaged to
// name a place whose cell runs past the page: SQLite reads bytes there that
// are not the file's, and on some runs gives a row of them, of any rowid.
// Of rowid 3, the real row's, the row took the real row's place in the mend
// and was shown as a message of no one, the real one lost.
TEST(LiveReadRowsTest, ARowReadFromAPointerOfNoCellIsLeftOutWhateverItsRowid)
{
    const unsigned LEAF = 7;
    TableRead walk;
    walk.addLeaf(LEAF, true);
    walk.addRowid(1);
    walk.addRowid(2);
    walk.addRowid(0, false); // the pointer names no cell that the page holds
    walk.addRowid(4);
    walk.markStrays();
    const std::vector<std::pair<unsigned, long long>> ownLive = {{LEAF, 1}, {LEAF, 2}, {LEAF, 3}, {LEAF, 4}};

    for (const long long readThere : {3LL, 0LL, 987654LL}) {
        SCOPED_TRACE(readThere);
        LiveReadRows read;
        for (long long rowid : {1LL, 2LL, readThere, 4LL})
            read.add(rowid, true);
        const LiveReadRows::Mend mend = read.mend(walk, ownLive);
        EXPECT_EQ(mend.noCellRows, 1u);
        EXPECT_EQ(mend.offKept, std::vector<size_t>{2});
        // The real row 3 is added from the page, and only it.
        EXPECT_EQ(mend.missed, std::vector<size_t>{2});
        EXPECT_EQ(mend.offRows, 0u);
    }
}
