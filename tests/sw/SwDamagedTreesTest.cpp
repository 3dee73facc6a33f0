// One bad child pointer in MM.sqlite costs only the pages that the pointer
// no longer reaches: each chat keeps its own live and deleted rows, wherever
// the damage lies, and no chat takes another's.
#include "SqliteFixture.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WeChatFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::readFile;
using testsupport::SqlValue;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const unsigned PAGE_SIZE = 4096;
// Where an interior page's first cell pointer lies, after its 12-byte header.
const size_t INTERIOR_POINTERS = 12;
const long long DELETED_PER_CHAT = 20;
// A table of another shape beside the chats, as the account keeps its own.
const char *const OTHER_TABLE = "Hello";
const int OTHER_ROWS = 300;

// Three chat tables, filled in turn so that their pages interleave: the
// first with 433 messages, the others with 133 each, of which 20 of each are
// then deleted; and a table of another shape of 300 rows. The table names
// come back in that order.
std::vector<std::string> threeChats(const std::string &path)
{
    const std::vector<long long> rows = {433, 133, 133};
    std::vector<std::string> tables;
    for (int c = 0; c < 3; ++c)
        tables.push_back(swtest::chatTableOf("wxid_tree" + std::to_string(c)));
    testsupport::SqliteFixture db(path, PAGE_SIZE);
    db.exec("BEGIN");
    for (const std::string &table : tables)
        db.exec(swtest::createChatTable(table));
    db.exec(std::string("CREATE TABLE ") + OTHER_TABLE + " (id INTEGER PRIMARY KEY, note TEXT)");
    for (long long r = 1; r <= rows.front(); ++r) {
        for (size_t c = 0; c < tables.size(); ++c) {
            if (r > rows[c])
                continue;
            const std::string text = "chat " + std::to_string(c) + " message " + std::to_string(r) +
                ": the train leaves at seven, meet me on the platform";
            db.insert(tables[c], {SqlValue::of(1LL), SqlValue::null(), SqlValue::of(9000LL + r),
                                  SqlValue::of(1600000000LL + 60 * r), SqlValue::text(text), SqlValue::of(2LL),
                                  SqlValue::of(0LL), SqlValue::of(1LL), SqlValue::of(r % 2)});
        }
        if (r <= OTHER_ROWS)
            db.insert(OTHER_TABLE, {SqlValue::null(), SqlValue::text(testsupport::patternText(60, unsigned(r)))});
    }
    for (size_t c = 0; c < tables.size(); ++c) {
        for (long long d = 0; d < DELETED_PER_CHAT; ++d)
            db.erase(tables[c], 7 + d * (rows[c] - 10) / DELETED_PER_CHAT);
    }
    db.exec("COMMIT");
    db.close();
    return tables;
}

// Points the first child pointer of a table's interior root at page.
void pointFirstChild(const std::string &path, const std::string &table, unsigned page)
{
    const unsigned root = testsupport::rootPageOf(path, table);
    std::string bytes = readFile(path);
    const size_t at = static_cast<size_t>(root - 1) * PAGE_SIZE;
    ASSERT_EQ(bytes[at], '\x05') << table << " has an interior root";
    const size_t cell = at + (static_cast<unsigned char>(bytes[at + INTERIOR_POINTERS]) << 8) +
                        static_cast<unsigned char>(bytes[at + INTERIOR_POINTERS + 1]);
    testsupport::putBe32(bytes, cell, page);
    writeFile(path, bytes);
}

// "live|deleted" of each chat of the result, the chats in the order given,
// and the number of lost messages.
std::vector<std::string> rowsPerChat(const std::string &result, const std::vector<std::string> &chats)
{
    // sw numbers the chats in the order of their names.
    std::vector<std::string> byName = chats;
    std::sort(byName.begin(), byName.end());
    std::vector<std::string> rows;
    for (const std::string &chat : chats) {
        const auto number = std::find(byName.begin(), byName.end(), chat) - byName.begin() + 1;
        rows.push_back(swtest::queryRows(result, "SELECT sum(obtainWay=1) || '|' || sum(obtainWay=2) FROM WC_Chat "
                                                 "WHERE rcChatId=" + std::to_string(number))[0]);
    }
    rows.push_back("lost " + swtest::queryRows(result, "SELECT count(*) FROM WC_LostFriendChat")[0]);
    return rows;
}

} // namespace

TEST(SwDamagedTrees, EachChatKeepsItsOwnRowsWhereverOnePointerGoesAstray)
{
    // Page 0 is no page; a number past the file's end names none either.
    const unsigned PAGE_ZERO = 0;
    const unsigned PAST_THE_FILE = 0x00FFFFF0;
    struct Case {
        const char *name;
        std::function<void(const std::string &, const std::vector<std::string> &)> damage;
        bool damagesAChat; // else the table of another shape
        const char *readFailure; // what sw says of it before the damaged tables
    };
    auto firstChildOfFirstChat = [](unsigned page) {
        return [page](const std::string &path, const std::vector<std::string> &chats) {
            pointFirstChild(path, chats[0], page);
        };
    };
    const char *const UNREAD = "1 of 3 chat tables of MM.sqlite could not be read: database disk image is malformed; ";
    const Case cases[] = {
        {"the first chat's first child names page 0", firstChildOfFirstChat(PAGE_ZERO), true, UNREAD},
        {"the first chat's first child names a page past the file", firstChildOfFirstChat(PAST_THE_FILE), true,
         UNREAD},
        {"a table of another shape's first child names page 0",
         [&](const std::string &path, const std::vector<std::string> &) {
             pointFirstChild(path, OTHER_TABLE, PAGE_ZERO);
         },
         false, ""},
        // SQLite reads the second chat's rows, then the first's past the
        // pointer, out of order.
        {"the first chat's first child names the second chat's root",
         [](const std::string &path, const std::vector<std::string> &chats) {
             pointFirstChild(path, chats[0], testsupport::rootPageOf(path, chats[1]));
         },
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const std::vector<std::string> chats = threeChats(work.file("MM.sqlite"));
        c.damage(work.file("MM.sqlite"), chats);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        EXPECT_EQ(rowsPerChat(work.file("target.sqlite.db"), chats),
                  (std::vector<std::string>{"413|20", "113|20", "113|20", "lost 0"}));
        const std::string damaged = c.damagesAChat ? chats[0] : OTHER_TABLE;
        EXPECT_EQ(errors, "sw: " + std::string(c.readFailure) + "damaged tables of MM.sqlite: " + damaged + "\n");
    }
}
