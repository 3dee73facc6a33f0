// MM.sqlite as its file header has it: pages that keep reserved bytes at
// their end, which SQLite reads whole, are read whole by sw, and no header
// byte makes sw fail otherwise than with a message.
#include "ChatTreesAccount.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WeChatFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using swtest::ChatTreesAccount;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The account's layout on pages of pageSize bytes: the deep one on the
// smallest pages, else the wide one, its overflowing message longer than a
// page and its dropped chat over several pages.
ChatTreesAccount::Layout layoutOf(unsigned pageSize, unsigned reserved)
{
    const size_t DROPPED_ROW_BYTES = 100;
    const unsigned DROPPED_PAGES = 3;
    ChatTreesAccount::Layout layout = pageSize == 512 ? ChatTreesAccount::deep() : ChatTreesAccount::wide();
    layout.pageSize = pageSize;
    layout.reservedBytes = reserved;
    layout.overflowBytes = std::max<size_t>(layout.overflowBytes, pageSize + pageSize / 4);
    layout.droppedRows = std::max<long long>(layout.droppedRows, DROPPED_PAGES * pageSize / DROPPED_ROW_BYTES);
    return layout;
}

} // namespace

// Reserved bytes at the end of every page (an extension's checksum, an
// encryption nonce) are no cell's: every live message is live in its chat
// and every deleted one recovered there, whatever the page size. A header
// byte that reserves bytes the cells fill, or none where the pages keep
// some, does not change where the cells end: SQLite reads them to the
// page's end, and sw reads each page as it was written.
TEST(SwFileHeader, EveryMessageIsReadWhereverTheHeaderSaysThePagesEnd)
{
    const size_t RESERVED_AT = 20;
    struct Case {
        unsigned pageSize;
        unsigned reserved; // as the file was written
        int header;        // the header's reserved space, -1: as written
    };
    const Case cases[] = {{512, 8, -1},  {512, 32, -1},  {1024, 16, -1}, {4096, 8, -1}, {4096, 32, -1},
                          {8192, 16, -1}, {65536, 32, -1}, {4096, 0, 1},  {4096, 0, 8},  {512, 0, 32},
                          {1024, 0, 16}, {4096, 8, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("pages of " + std::to_string(c.pageSize) + " bytes, " + std::to_string(c.reserved) +
                     " reserved, the header's " + std::to_string(c.header));
        TempDir fixture, work;
        const ChatTreesAccount account(fixture.file("MM.sqlite"), layoutOf(c.pageSize, c.reserved));
        std::string bytes = readFile(account.path());
        ASSERT_EQ(static_cast<unsigned char>(bytes[RESERVED_AT]), c.reserved);
        if (c.header >= 0)
            bytes[RESERVED_AT] = static_cast<char>(c.header);
        writeFile(work.file("MM.sqlite"), bytes);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        EXPECT_EQ(account.tally(work.file("target.sqlite.db")), account.truth()) << errors;
        if (c.header < 0) {
            EXPECT_EQ(errors, "");
        }
    }
}

// Any value of any byte of the file header leaves sw a result or a reason:
// a reserved space that leaves the pages too few usable bytes for the
// carver but enough for SQLite's read of some chats among them.
TEST(SwFileHeader, NoHeaderByteEndsTheRunWithoutAResult)
{
    const size_t FILE_HEADER = 100;
    TempDir fixture;
    const ChatTreesAccount account(fixture.file("MM.sqlite"), layoutOf(4096, 0));
    const std::string undamaged = readFile(account.path());
    struct Write {
        size_t at;
        unsigned char value;
    };
    std::vector<Write> writes = {{20, 255}, {20, 128}};
    for (size_t at = 16; at < FILE_HEADER; ++at)
        writes.push_back({at, static_cast<unsigned char>(~undamaged[at])});
    for (const Write &write : writes) {
        SCOPED_TRACE("byte " + std::to_string(write.at) + " set to " + std::to_string(write.value));
        TempDir work;
        std::string bytes = undamaged;
        bytes[write.at] = static_cast<char>(write.value);
        writeFile(work.file("MM.sqlite"), bytes);
        std::string errors;
        const int exit = swtest::runSwOn(work.path(), 2, &errors);
        EXPECT_TRUE(exit == 0 || (exit > 0 && !errors.empty())) << exit << ": " << errors;
    }
}
