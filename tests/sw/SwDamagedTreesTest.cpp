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
#include <cstdio>
#include <functional>
#include <set>

using testsupport::be32At;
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

// How threeChats lays its chats out: the texts' lengths beyond the common
// one, by chat, and whether a dropped table of another shape leaves its
// pages on the freelist.
struct ChatsLayout {
    std::vector<size_t> longerTexts = {0, 0, 0};
    bool droppedTable = false;
    // Whether the first chat keeps every row, its leaves free of freeblocks.
    bool firstChatWhole = false;
    // Rows deleted besides the usual ones: chat, rowid.
    std::vector<std::pair<size_t, long long>> alsoDeleted;
};

// Three chat tables, filled in turn so that their pages interleave: the
// first with 433 messages, the others with 133 each, of which 20 of each are
// then deleted; and a table of another shape of 300 rows. The table names
// come back in that order.
std::vector<std::string> threeChats(const std::string &path, const ChatsLayout &layout = ChatsLayout())
{
    const std::vector<long long> rows = {433, 133, 133};
    const char *const DROPPED = "OldHello";
    std::vector<std::string> tables;
    for (int c = 0; c < 3; ++c)
        tables.push_back(swtest::chatTableOf("wxid_tree" + std::to_string(c)));
    testsupport::SqliteFixture db(path, PAGE_SIZE);
    db.exec("BEGIN");
    if (layout.droppedTable) {
        db.exec(std::string("CREATE TABLE ") + DROPPED + " (id INTEGER PRIMARY KEY, note TEXT)");
        for (int r = 1; r <= OTHER_ROWS; ++r)
            db.insert(DROPPED, {SqlValue::null(), SqlValue::text(testsupport::patternText(60, unsigned(r)))});
    }
    for (const std::string &table : tables)
        db.exec(swtest::createChatTable(table));
    db.exec(std::string("CREATE TABLE ") + OTHER_TABLE + " (id INTEGER PRIMARY KEY, note TEXT)");
    for (long long r = 1; r <= rows.front(); ++r) {
        for (size_t c = 0; c < tables.size(); ++c) {
            if (r > rows[c])
                continue;
            const std::string text = "chat " + std::to_string(c) + " message " + std::to_string(r) +
                ": the train leaves at seven, meet me on the platform" + std::string(layout.longerTexts[c], '.');
            db.insert(tables[c], {SqlValue::of(1LL), SqlValue::null(), SqlValue::of(9000LL + r),
                                  SqlValue::of(1600000000LL + 60 * r), SqlValue::text(text), SqlValue::of(2LL),
                                  SqlValue::of(0LL), SqlValue::of(1LL), SqlValue::of(r % 2)});
        }
        if (r <= OTHER_ROWS)
            db.insert(OTHER_TABLE, {SqlValue::null(), SqlValue::text(testsupport::patternText(60, unsigned(r)))});
    }
    for (size_t c = layout.firstChatWhole ? 1 : 0; c < tables.size(); ++c) {
        for (long long d = 0; d < DELETED_PER_CHAT; ++d)
            db.erase(tables[c], 7 + d * (rows[c] - 10) / DELETED_PER_CHAT);
    }
    for (const auto &row : layout.alsoDeleted)
        db.erase(tables[row.first], row.second);
    if (layout.droppedTable)
        db.exec(std::string("DROP TABLE ") + DROPPED);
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

// The tables that sw's error output names as damaged, without what it says
// of each.
std::vector<std::string> damagedNamed(const std::string &errors)
{
    const std::string DAMAGED = "damaged tables of MM.sqlite: ";
    std::vector<std::string> names;
    const size_t at = errors.find(DAMAGED);
    if (at == std::string::npos)
        return names;
    std::string name;
    int depth = 0;
    for (size_t i = at + DAMAGED.size(); i < errors.size() && errors[i] != '\n'; ++i) {
        const char c = errors[i];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth == 0 && c == ',') {
            names.push_back(name);
            name.clear();
        } else if (depth == 0 && c != ')' && !(c == ' ' && (name.empty() || errors[i + 1] == '('))) {
            name += c;
        }
    }
    names.push_back(name);
    return names;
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
        EXPECT_EQ(errors.rfind("sw: " + std::string(c.readFailure) + "damaged tables of MM.sqlite: ", 0), 0u) << errors;
        EXPECT_EQ(damagedNamed(errors), std::vector<std::string>{damaged});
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
        EXPECT_NE(errors.find("the chat of 2 pages of MM.sqlite cannot be told: their messages are kept as lost ones"),
                  std::string::npos) << errors;
        EXPECT_EQ(damagedNamed(errors), damaged) << errors;
    }
}

namespace {

// The rows of threeChats as a result shows them against where each lives:
// one line a fault (a row in another chat, a row that is no chat's message,
// a row twice, a live row shown as deleted or the other way round, a live
// row shown nowhere), and the live rows among the lost messages.
struct ThreeChatsShown {
    std::vector<std::string> faults;
    long long lostLive = 0;
};

ThreeChatsShown showThreeChats(const std::string &result, const std::vector<std::string> &chats,
                               const std::string &undamagedPath)
{
    std::vector<std::string> byName = chats;
    std::sort(byName.begin(), byName.end());
    // Live rows by chat, from SQLite's read of the undamaged file.
    std::vector<std::set<long long>> live(chats.size());
    for (size_t c = 0; c < chats.size(); ++c) {
        for (const std::string &id : swtest::queryRows(undamagedPath, "SELECT MesLocalID FROM " + chats[c]))
            live[c].insert(std::stoll(id));
    }
    ThreeChatsShown shown;
    std::set<std::pair<size_t, long long>> seen;
    const std::vector<std::string> rows = swtest::queryRows(
        result, "SELECT rcChatId, obtainWay, message FROM WC_Chat UNION ALL "
                "SELECT 0, obtainWay, message FROM WC_LostFriendChat");
    for (const std::string &row : rows) {
        long long number = 0, way = 0, r = 0;
        size_t c = 0;
        char text[32] = {};
        const bool chatRow = std::sscanf(row.c_str(), "%lld|%lld|chat %zu message %lld", &number, &way, &c, &r) == 4 &&
                             c < chats.size();
        std::sscanf(row.c_str(), "%lld|%lld|%31s", &number, &way, text);
        const std::string where = number == 0 ? "lost" : "chat " + std::to_string(number);
        if (!chatRow) {
            if (number != 0)
                shown.faults.push_back("a row of no chat in " + where + ": " + row);
            continue;
        }
        const bool isLive = live[c].count(r) != 0;
        const long long own = std::find(byName.begin(), byName.end(), chats[c]) - byName.begin() + 1;
        const std::string name = "chat " + std::to_string(c) + "'s row " + std::to_string(r);
        if (number != 0 && number != own)
            shown.faults.push_back(name + " in " + where);
        else if (isLive && way != 1)
            shown.faults.push_back(name + " deleted in " + where);
        else if (!isLive && way == 1)
            shown.faults.push_back(name + " live in " + where);
        else if (isLive && !seen.insert({c, r}).second)
            shown.faults.push_back(name + " twice");
        shown.lostLive += number == 0 && isLive;
    }
    for (size_t c = 0; c < chats.size(); ++c) {
        for (long long r : live[c]) {
            if (seen.count({c, r}) == 0)
                shown.faults.push_back("chat " + std::to_string(c) + "'s live row " + std::to_string(r) + " nowhere");
        }
    }
    return shown;
}

size_t pageAt(unsigned page)
{
    return static_cast<size_t>(page - 1) * PAGE_SIZE;
}

unsigned be16At(const std::string &bytes, size_t at)
{
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// Sets the cell count of a b-tree page (not the first) to count.
void setCellCount(std::string &bytes, unsigned page, unsigned count)
{
    const size_t CELL_COUNT = 3;
    testsupport::putBe16(bytes, pageAt(page) + CELL_COUNT, count);
}

unsigned cellCount(const std::string &bytes, unsigned page)
{
    const size_t CELL_COUNT = 3;
    return be16At(bytes, pageAt(page) + CELL_COUNT);
}

} // namespace

// What SQLite's own read of a chat gives is the least sw shows of it: a
// page its own tree reaches is the chat's whatever a divider key says, a
// leaf's cell count is held against the cells the page holds, a range that
// several leaves fit takes none of them, and what sw shows otherwise than
// SQLite reads it, it says, naming the chat.
TEST(SwDamagedTrees, NoChatShowsLessThanSQLiteReadsOfIt)
{
    const size_t LEAF_HEADER = 8;
    const size_t CONTENT_START = 5;
    const size_t FIRST_TRUNK_AT = 32;
    const size_t TRUNK_LEAVES = 8;
    struct Case {
        const char *name;
        ChatsLayout layout;
        // Damages the file's bytes; chats: the chat tables of the file.
        std::function<void(std::string &, const std::string &, const std::vector<std::string> &)> damage;
        std::vector<int> named;      // the chats sw must name
        bool leavesLost;             // the first leaves of chats 0 and 1 are lost messages
    };
    auto firstKeyAt = [](const std::string &path, const std::string &table) {
        const size_t CHILD_POINTER = 4;
        return testsupport::rootChildPointerAt(path, table, 0) + CHILD_POINTER;
    };
    auto middleLeaf = [](const std::string &path, const std::string &table) {
        const std::vector<unsigned> leaves = testsupport::leavesInKeyOrder(path, table);
        return leaves[leaves.size() / 2];
    };
    auto lowerLeafCount = [&](unsigned by) {
        return [&middleLeaf, by](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
            const unsigned leaf = middleLeaf(path, chats[0]);
            setCellCount(bytes, leaf, cellCount(bytes, leaf) - by);
        };
    };
    ChatsLayout wholeFirstChat;
    wholeFirstChat.firstChatWhole = true;
    ChatsLayout droppedTable;
    droppedTable.droppedTable = true;
    // The first chat's first leaf ends a rowid before the second's, whose
    // last row is deleted: both hold the same rowids, under divider keys a
    // rowid apart.
    ChatsLayout sameRowids;
    const long long SECOND_LEAF_END = 45;
    sameRowids.longerTexts = {1, 0, 0};
    sameRowids.alsoDeleted = {{1, SECOND_LEAF_END}};
    // A run of the first chat's rows deleted: the leaves that lost them are
    // rebuilt from their neighbours' cells, leaving the pointers and cells
    // of their earlier state below the content area.
    ChatsLayout rebuiltLeaves;
    for (long long r = 100; r <= 180; ++r)
        rebuiltLeaves.alsoDeleted.push_back({0, r});
    auto rebuiltLeafPastCount = [](const std::string &bytes, const std::string &path, const std::string &chat) {
        const size_t CELL_POINTER = 2;
        for (unsigned leaf : testsupport::leavesInKeyOrder(path, chat)) {
            const size_t slot = pageAt(leaf) + LEAF_HEADER + CELL_POINTER * cellCount(bytes, leaf);
            const unsigned stale = be16At(bytes, slot);
            if (stale > slot - pageAt(leaf) && stale < be16At(bytes, pageAt(leaf) + CONTENT_START))
                return leaf;
        }
        return 0u;
    };
    const Case cases[] = {
        {"a bit of the first chat's first divider key cleared", {},
         [&](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             const size_t at = firstKeyAt(path, chats[0]);
             const unsigned key = static_cast<unsigned char>(bytes[at]);
             unsigned high = 1;
             while (high * 2 <= key)
                 high *= 2;
             bytes[at] = static_cast<char>(key & ~high);
         },
         {}, false},
        {"the first chat's first divider key set to 0", {},
         [&](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             bytes[firstKeyAt(path, chats[0])] = '\0';
         },
         {}, false},
        {"the first chat's root counts a cell less", {},
         [](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             const unsigned root = testsupport::rootPageOf(path, chats[0]);
             setCellCount(bytes, root, cellCount(bytes, root) - 1);
         },
         {0}, false},
        {"a leaf of the first chat counts a cell less", {}, lowerLeafCount(1), {0}, false},
        {"a leaf of the first chat counts three cells less", {}, lowerLeafCount(3), {0}, false},
        // SQLite reads the page header as a cell: a row of rowid 0 and no value.
        {"a leaf of the first chat counts a cell more, whose pointer reads zero", wholeFirstChat,
         [&](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             const unsigned leaf = middleLeaf(path, chats[0]);
             const unsigned count = cellCount(bytes, leaf);
             ASSERT_EQ(be16At(bytes, pageAt(leaf) + LEAF_HEADER + 2 * count), 0u);
             setCellCount(bytes, leaf, count + 1);
         },
         {0}, false},
        {"two chats' first leaves of the same rowids lose their pointers", sameRowids,
         [](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             for (int c : {0, 1})
                 testsupport::putBe32(bytes, testsupport::rootChildPointerAt(path, chats[c], 0), 0);
         },
         {0, 1}, true},
        {"the first chat's first divider key is 0 and the second's first pointer too", {},
         [&](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             bytes[firstKeyAt(path, chats[0])] = '\0';
             testsupport::putBe32(bytes, testsupport::rootChildPointerAt(path, chats[1], 0), 0);
         },
         {1}, false},
        // SQLite reads the page as its pointers say.
        {"a rebuilt leaf's content start written past the page", rebuiltLeaves,
         [&](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             const unsigned leaf = rebuiltLeafPastCount(bytes, path, chats[0]);
             ASSERT_NE(leaf, 0u);
             bytes[pageAt(leaf) + CONTENT_START] = '\x33';
         },
         {}, false},
        {"the freelist trunk lists a live leaf of the first chat", droppedTable,
         [](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             const unsigned trunk = be32At(bytes, FIRST_TRUNK_AT);
             testsupport::putBe32(bytes, pageAt(trunk) + TRUNK_LEAVES,
                                  testsupport::leavesInKeyOrder(path, chats[0]).front());
         },
         {0}, false},
        {"the freelist trunk's next trunk is a live leaf of the first chat", droppedTable,
         [](std::string &bytes, const std::string &path, const std::vector<std::string> &chats) {
             const unsigned trunk = be32At(bytes, FIRST_TRUNK_AT);
             testsupport::putBe32(bytes, pageAt(trunk), testsupport::leavesInKeyOrder(path, chats[0]).front());
         },
         {0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const std::string path = work.file("MM.sqlite");
        const std::vector<std::string> chats = threeChats(path, c.layout);
        TempDir undamaged;
        writeFile(undamaged.file("MM.sqlite"), readFile(path));
        std::string bytes = readFile(path);
        if (c.leavesLost) {
            ASSERT_EQ(static_cast<unsigned char>(bytes[firstKeyAt(path, chats[0])]), SECOND_LEAF_END - 1);
            ASSERT_EQ(static_cast<unsigned char>(bytes[firstKeyAt(path, chats[1])]), SECOND_LEAF_END);
        }
        c.damage(bytes, path, chats);
        writeFile(path, bytes);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        const ThreeChatsShown shown =
            showThreeChats(work.file("target.sqlite.db"), chats, undamaged.file("MM.sqlite"));
        EXPECT_EQ(shown.faults, std::vector<std::string>()) << errors;
        EXPECT_EQ(shown.lostLive > 0, c.leavesLost) << shown.lostLive;
        for (int named : c.named)
            EXPECT_NE(errors.find(chats[static_cast<size_t>(named)]), std::string::npos) << errors;
        if (c.named.empty()) {
            EXPECT_EQ(errors, "");
        }
    }
}
