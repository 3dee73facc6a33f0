// One bad child pointer in MM.sqlite costs only the pages that the pointer
// no longer reaches: each chat keeps its own live and deleted rows, wherever
// the damage lies, and no chat takes another's.
#include "ChatTreesAccount.h"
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
    const size_t at = testsupport::rootChildPointerAt(path, table, 0);
    std::string bytes = readFile(path);
    testsupport::putBe32(bytes, at, page);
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

namespace {

using swtest::ChatTreesAccount;

// One damage of the account's file: a name, and the bytes it writes into
// the file (offset, bytes).
struct Damage {
    std::string name;
    std::vector<std::pair<size_t, std::string>> writes;
    std::vector<int> chats; // the chats whose tables it damages
};

// Every child pointer a flipped bit gives most often: the first, a middle
// and the right-most child of each chat's interior root named in turn at
// page 0, a page past the file, another chat's leaf and root, a leaf of a
// table of another shape, a free leaf that still holds a dropped chat's
// rows, the freelist's trunk, an overflow page and the root itself.
std::vector<Damage> pointerDamages(const ChatTreesAccount &account)
{
    const unsigned PAST_THE_FILE = 0x00FFFFF0;
    const char *const CHILDREN[] = {"first", "middle", "right-most"};
    std::vector<Damage> damages;
    for (int chat = 0; chat < ChatTreesAccount::TREES; ++chat) {
        const int next = (chat + 1) % ChatTreesAccount::TREES;
        const std::vector<unsigned> &nextLeaves = account.leavesOf(next);
        for (int child = ChatTreesAccount::FIRST; child <= ChatTreesAccount::RIGHT_MOST; ++child) {
            const size_t nextLeaf = child == ChatTreesAccount::FIRST    ? 0
                                    : child == ChatTreesAccount::MIDDLE ? nextLeaves.size() / 2
                                                                        : nextLeaves.size() - 1;
            const std::pair<const char *, unsigned> targets[] = {
                {"page 0", 0},
                {"a page past the file", PAST_THE_FILE},
                {"another chat's leaf", nextLeaves[nextLeaf]},
                {"another chat's root", account.rootOf(next)},
                {"the other table's leaf", account.otherTableLeaf()},
                {"a free leaf", account.freeLeaf()},
                {"the freelist trunk", account.freelistTrunk()},
                {"an overflow page", account.overflowPage()},
                {"its own root", account.rootOf(chat)},
            };
            const size_t at = account.childPointerAt(chat, static_cast<ChatTreesAccount::Child>(child));
            for (const auto &target : targets)
                damages.push_back({"chat " + std::to_string(chat) + "'s " + CHILDREN[child] + " child names " +
                                       target.first,
                                   {{at, testsupport::be32Bytes(target.second)}},
                                   {chat}});
        }
    }
    return damages;
}

std::vector<Damage> otherDamages(const ChatTreesAccount &account)
{
    const size_t page = account.pageSize();
    const size_t LEAF_HEADER = 8;
    const char TABLE_LEAF = '\x0d';
    const char TABLE_INTERIOR = '\x05';
    const unsigned middleLeaf = account.leavesOf(0)[account.leavesOf(0).size() / 2];
    return {
        // Their first leaves end a few rowids apart.
        {"chats 1 and 2's first children name page 0",
         {{account.childPointerAt(1, ChatTreesAccount::FIRST), testsupport::be32Bytes(0)},
          {account.childPointerAt(2, ChatTreesAccount::FIRST), testsupport::be32Bytes(0)}},
         {1, 2}},
        {"chat 0's middle leaf's header is zeroed",
         {{(middleLeaf - 1) * page, std::string(LEAF_HEADER, '\0')}},
         {0}},
        {"chat 0's root is typed as a leaf", {{(account.rootOf(0) - 1) * page, std::string(1, TABLE_LEAF)}}, {0}},
        {"chat 0's first leaf has no type", {{(account.leavesOf(0).front() - 1) * page, std::string(1, '\0')}}, {0}},
        {"chat 1's second leaf is typed as an interior page",
         {{(account.leavesOf(1)[1] - 1) * page, std::string(1, TABLE_INTERIOR)}},
         {1}},
        {"no damage: a text sent to three chats at once, deleted in one", {}, {}},
    };
}

} // namespace

// Whatever one child pointer of a chat's b-tree names, every live message
// stays live in its own chat, every deleted one that the undamaged file
// gives is still recovered there, no row of another chat, another table or
// a free page is shown in a chat, and the damaged chat tables are named.
TEST(SwDamagedTrees, EveryRowStaysWhereItLivesWhateverThePointersName)
{
    TempDir fixture;
    const ChatTreesAccount account(fixture.file("MM.sqlite"));
    const std::string undamaged = readFile(account.path());
    std::vector<Damage> damages = pointerDamages(account);
    for (Damage &damage : otherDamages(account))
        damages.push_back(std::move(damage));

    std::vector<std::string> wrong;
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        TempDir work;
        std::string bytes = undamaged;
        for (const auto &write : damage.writes)
            bytes.replace(write.first, write.second.size(), write.second);
        writeFile(work.file("MM.sqlite"), bytes);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        const std::vector<std::string> tally = account.tally(work.file("target.sqlite.db"));
        bool named = true;
        for (int chat : damage.chats)
            named = named && errors.find(account.tables()[static_cast<size_t>(chat)]) != std::string::npos;
        EXPECT_EQ(tally, account.truth());
        EXPECT_TRUE(named) << errors;
        if (tally != account.truth() || !named || (damage.chats.empty() && !errors.empty()))
            wrong.push_back(damage.name);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << damages.size() << " cases wrong, the first: " << wrong.front();
}

// Two chats whose first leaves hold the same rowids: where one's pointer
// names the other's first leaf, or both pointers are lost, nothing in the
// file tells whose each leaf is. Their rows, live and deleted, are kept as
// lost messages, and sw says so; the chats keep the rest of their rows.
TEST(SwDamagedTrees, RowsOfLeavesTheFileDoesNotTellAreLostAndSaidSo)
{
    struct Case {
        const char *name;
        std::vector<int> damaged; // the chats whose first child pointer is turned
        bool toThirdsLeaf;        // else to page 0
        std::vector<std::string> rows; // as rowsPerChat gives them
        const char *lostLive;           // of the lost rows, those read live
    };
    // The first chat's first leaf holds 43 live rows, the others' 38; their
    // deleted rows stay their chats': each root kept them from its leaf days.
    const Case cases[] = {
        {"the second chat's first child names the third's first leaf", {1}, true,
         {"413|20", "75|20", "75|20", "lost 76"}, "76"},
        {"the first two chats' first children name page 0", {0, 1}, false, {"370|20", "75|20", "113|20", "lost 81"},
         "81"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const std::string path = work.file("MM.sqlite");
        const std::vector<std::string> chats = threeChats(path);
        std::vector<std::string> damaged;
        for (int chat : c.damaged) {
            pointFirstChild(path, chats[static_cast<size_t>(chat)],
                            c.toThirdsLeaf ? testsupport::leavesInKeyOrder(path, chats[2]).front() : 0);
            damaged.push_back(chats[static_cast<size_t>(chat)]);
        }
        if (c.toThirdsLeaf)
            damaged.push_back(chats[2]);
        std::sort(damaged.begin(), damaged.end());
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        const std::string result = work.file("target.sqlite.db");
        EXPECT_EQ(rowsPerChat(result, chats), c.rows);
        EXPECT_EQ(swtest::queryRows(result, "SELECT count(DISTINCT pageNumber), sum(obtainWay=1) FROM WC_LostFriendChat"),
                  std::vector<std::string>{std::string("2|") + c.lostLive});
        std::string named;
        for (const std::string &table : damaged)
            named += (named.empty() ? "" : ", ") + table;
        EXPECT_NE(errors.find("the chat of 2 pages of MM.sqlite cannot be told: their messages are kept as lost ones"),
                  std::string::npos) << errors;
        EXPECT_NE(errors.find("damaged tables of MM.sqlite: " + named + "\n"), std::string::npos) << errors;
    }
}
