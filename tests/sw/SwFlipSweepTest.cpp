// A single flipped bit of the b-tree structure of MM.sqlite (file header
// page count and freelist fields, page headers, cell pointers, child
// pointers, divider keys, cell lengths and rowids, freelist trunks) costs
// no live row its chat, never shows a row where it does not live, keeps the
// deleted rows the undamaged file gives, and every departure from SQLite's
// own read of the damaged file is said, naming the chat's table.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FlipSweep.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace {

using swtest::ChatTreesAccount;

// A fixed sample of the flips: every EVERY-th of the file's.
const size_t EVERY = SW_FLIP_EVERY;
const unsigned THREADS = 2;
const size_t EXAMPLES = 3;
// The deep chat's root and its interior children.
const size_t INTERIOR_PAGES = 3;

} // namespace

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
    const swtest::FlipOracle oracle(account, scratch.path());
    const std::vector<testsupport::Fault> sound = oracle.faults(oracle.undamaged(), scratch.path());
    ASSERT_TRUE(sound.empty()) << sound.front().description;

    const testsupport::SweepTable table =
        testsupport::sweep(oracle, testsupport::flipsOf(oracle.structuralBytes(), EVERY), THREADS, EXAMPLES);
    std::ostringstream text;
    table.print(text);
    EXPECT_EQ(table.faults(), 0u) << text.str();
}
