#include "ChatTreesAccount.h"

#include "SqliteFixture.h"
#include "TempDir.h"
#include "WeChatFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

using testsupport::SqlRow;
using testsupport::SqlValue;

namespace swtest {

const char *const ChatTreesAccount::OTHER_TABLE = "Hello";

namespace {

const unsigned PAGE_SIZE = 4096;
const long long FIRST_TIME = 1600000000;
const long long MINUTE = 60;
const long long FIRST_SERVER_ID = 500000;
// Messages of each chat and the length of their texts: each chat's leaves
// end at other rowids.
const long long ROWS[ChatTreesAccount::CHATS] = {240, 170, 140, 12};
const size_t TEXT_BYTES[ChatTreesAccount::CHATS] = {48, 96, 104, 60};
// Every ninth message is deleted, from the fourth on, but in the last ones
// of a chat: a deletion on its last leaf, which is seldom full, merges that
// leaf with its neighbour, and the rows deleted from both are gone.
const long long DELETED_EVERY = 9;
const long long FIRST_DELETED = 4;
const long long UNDELETED_TAIL = 80;
// The message of the second chat long enough for an overflow chain, and
// its length.
const int OVERFLOW_CHAT = 1;
const long long OVERFLOW_ROW = 120;
const size_t OVERFLOW_BYTES = 5000;
// The round in which one text goes to each of the chats with interior roots
// in the same second, and the chat in which it is deleted.
const long long MASS_ROUND = 100;
const int MASS_DELETED_IN = 0;
const char *const MASS_TEXT = "notice to everyone: the meeting moves to three o'clock";
// The dropped chat's messages, and the other table's rows.
const long long DROPPED_ROWS = 90;
const size_t DROPPED_BYTES = 100;
const long long OTHER_ROWS = 150;
const size_t OTHER_BYTES = 40;
const char *const DROPPED_USER = "wxid_gone";

const char *const CHAT_USERS[ChatTreesAccount::CHATS] = {"wxid_tree_one", "wxid_tree_two", "wxid_tree_three",
                                                           "wxid_small"};

// Where the file header holds the first freelist trunk.
const size_t FIRST_TRUNK_AT = 32;

std::string messageText(int chat, long long row)
{
    std::string text = "chat " + std::to_string(chat) + " message " + std::to_string(row) + ": ";
    const size_t bytes = chat == OVERFLOW_CHAT && row == OVERFLOW_ROW ? OVERFLOW_BYTES : TEXT_BYTES[chat];
    return text + testsupport::patternText(bytes > text.size() ? bytes - text.size() : 1,
                                           static_cast<unsigned>(chat * 1000 + row));
}

SqlRow chatRow(long long serverId, long long time, const std::string &text, long long des)
{
    return {SqlValue::of(1LL),       SqlValue::null(), SqlValue::of(serverId), SqlValue::of(time),
            SqlValue::text(text),    SqlValue::of(2LL), SqlValue::of(0LL),     SqlValue::of(1LL),
            SqlValue::of(des)};
}

unsigned be32(const std::string &bytes, size_t at)
{
    unsigned value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The rows of a query on a result database: rcChatId (0 for a lost row),
// obtainWay and message.
struct ResultRow {
    long long chat;
    long long way;
    std::string text;
};

std::vector<ResultRow> resultRows(const std::string &resultDb)
{
    std::vector<ResultRow> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(resultDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    for (const char *sql : {"SELECT rcChatId, obtainWay, message FROM WC_Chat",
                            "SELECT 0, obtainWay, message FROM WC_LostFriendChat"}) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(statement, 2);
            rows.push_back({sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                            text ? reinterpret_cast<const char *>(text) : ""});
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// What one chat of a result shows.
struct ChatTally {
    long long live = 0;
    long long deleted = 0;
    long long ofOtherChats = 0;
    long long junk = 0;
    long long twice = 0;
    long long liveAsDeleted = 0;
    long long deletedAsLive = 0;

    std::string line(int chat) const
    {
        std::ostringstream out;
        out << "chat " << chat << ": live " << live << ", deleted " << deleted << ", of other chats " << ofOtherChats
            << ", junk " << junk << ", twice " << twice << ", live as deleted " << liveAsDeleted
            << ", deleted as live " << deletedAsLive;
        return out.str();
    }
};

} // namespace

ChatTreesAccount::ChatTreesAccount(const std::string &path)
    : path_(path), rows_(CHATS), massRowid_(CHATS, 0)
{
    for (const char *user : CHAT_USERS)
        tables_.push_back(chatTableOf(user));
    const std::string dropped = chatTableOf(DROPPED_USER);
    testsupport::SqliteFixture db(path, PAGE_SIZE);
    db.exec("BEGIN");
    db.exec(createChatTable(dropped));
    for (long long r = 1; r <= DROPPED_ROWS; ++r)
        db.insert(dropped, chatRow(FIRST_SERVER_ID - r, FIRST_TIME + MINUTE * r,
                                   "gone " + std::to_string(r) + ": " + testsupport::patternText(DROPPED_BYTES, unsigned(r)),
                                   r % 2));
    for (const std::string &table : tables_)
        db.exec(createChatTable(table));
    db.exec(std::string("CREATE TABLE ") + OTHER_TABLE + " (id INTEGER PRIMARY KEY, note TEXT)");
    long long serverId = FIRST_SERVER_ID;
    const long long rounds = *std::max_element(std::begin(ROWS), std::end(ROWS));
    for (long long round = 1; round <= rounds; ++round) {
        for (int c = 0; c < CHATS; ++c) {
            if (round > ROWS[c])
                continue;
            const bool mass = round == MASS_ROUND && c < TREES;
            const long long time = mass ? FIRST_TIME + MINUTE * MASS_ROUND : FIRST_TIME + MINUTE * round + c;
            const long long rowid =
                db.insert(tables_[c], chatRow(++serverId, time, mass ? MASS_TEXT : messageText(c, round), round % 2));
            rows_[c][rowid] = true;
            if (mass)
                massRowid_[c] = rowid;
        }
        if (round <= OTHER_ROWS)
            db.insert(OTHER_TABLE, {SqlValue::null(), SqlValue::text(testsupport::patternText(OTHER_BYTES, unsigned(round)))});
    }
    for (int c = 0; c < CHATS; ++c) {
        for (auto &row : rows_[c]) {
            const bool overflow = c == OVERFLOW_CHAT && row.first == OVERFLOW_ROW;
            const bool mass = row.first == massRowid_[c];
            const bool inTail = c < TREES && row.first > ROWS[c] - UNDELETED_TAIL;
            if ((row.first % DELETED_EVERY == FIRST_DELETED && !overflow && !mass && !inTail)
                || (mass && c == MASS_DELETED_IN)) {
                db.erase(tables_[c], row.first);
                row.second = false;
            }
        }
    }
    db.exec("DROP TABLE " + dropped);
    droppedRows_ = DROPPED_ROWS;
    db.exec("COMMIT");
    db.close();
    readGeometry();
}

void ChatTreesAccount::readGeometry()
{
    for (const std::string &table : tables_) {
        roots_.push_back(testsupport::rootPageOf(path_, table));
        leaves_.push_back(testsupport::leavesInKeyOrder(path_, table));
    }
    otherLeaf_ = testsupport::leavesInKeyOrder(path_, OTHER_TABLE).front();
    const std::vector<unsigned> overflow = testsupport::queryPages(
        path_, "SELECT pageno FROM dbstat WHERE name = '" + tables_[OVERFLOW_CHAT] + "' AND pagetype = 'overflow' ORDER BY path");
    overflow_ = overflow.empty() ? 0 : overflow.front();
    trunk_ = be32(testsupport::readFile(path_), FIRST_TRUNK_AT);
    freeLeaf_ = testsupport::freeLeafWithRows(path_);
    if (overflow_ == 0 || freeLeaf_ == 0) {
        std::fprintf(stderr, "ChatTreesAccount: no overflow page or free leaf\n");
        std::abort();
    }
}

unsigned ChatTreesAccount::pageSize() const
{
    return PAGE_SIZE;
}

unsigned ChatTreesAccount::rootOf(int chat) const
{
    return roots_[static_cast<size_t>(chat)];
}

const std::vector<unsigned> &ChatTreesAccount::leavesOf(int chat) const
{
    return leaves_[static_cast<size_t>(chat)];
}

std::vector<size_t> ChatTreesAccount::childPointers() const
{
    std::vector<size_t> pointers;
    for (int chat = 0; chat < TREES; ++chat) {
        // A root over leaves names each leaf, the last by its right child.
        for (unsigned child = 0; child < leavesOf(chat).size(); ++child)
            pointers.push_back(testsupport::rootChildPointerAt(path_, tables_[static_cast<size_t>(chat)], child));
    }
    return pointers;
}

size_t ChatTreesAccount::childPointerAt(int chat, Child child) const
{
    // The root's cells name all leaves but the last; its right child that one.
    const unsigned cells = static_cast<unsigned>(leavesOf(chat).size()) - 1;
    const unsigned at = child == FIRST ? 0 : child == MIDDLE ? cells / 2 : cells;
    return testsupport::rootChildPointerAt(path_, tables_[static_cast<size_t>(chat)], at);
}

bool ChatTreesAccount::rowOf(const std::string &text, int shownIn, Row &row) const
{
    if (text == MASS_TEXT) {
        row = {shownIn, shownIn >= 0 && shownIn < CHATS ? massRowid_[static_cast<size_t>(shownIn)] : 0};
        return row.rowid != 0;
    }
    int chat = -1;
    long long rowid = 0;
    char colon = 0;
    std::istringstream in(text);
    std::string word1, word2;
    if (!(in >> word1 >> chat >> word2 >> rowid >> colon) || word1 != "chat" || word2 != "message" || colon != ':'
        || chat < 0 || chat >= CHATS || text != messageText(chat, rowid))
        return false;
    row = {chat, rowid};
    return true;
}

std::vector<ChatTreesAccount::Shown> ChatTreesAccount::shownRows(const std::string &resultDb) const
{
    // sw numbers the chats in the order of their names.
    std::vector<std::string> byName = tables_;
    std::sort(byName.begin(), byName.end());
    std::map<long long, int> chatOfNumber;
    for (int c = 0; c < CHATS; ++c)
        chatOfNumber[std::find(byName.begin(), byName.end(), tables_[c]) - byName.begin() + 1] = c;
    std::vector<Shown> rows;
    for (const ResultRow &result : resultRows(resultDb)) {
        const auto number = chatOfNumber.find(result.chat);
        Shown shown{number == chatOfNumber.end() ? -1 : number->second, false, {}, result.way == 1};
        shown.known = rowOf(result.text, shown.chat, shown.row);
        rows.push_back(shown);
    }
    return rows;
}

std::vector<std::string> ChatTreesAccount::tally(const std::string &resultDb) const
{
    std::vector<ChatTally> tallies(CHATS);
    std::set<std::pair<int, long long>> seen;
    long long lostRows = 0, lostJunk = 0;
    for (const Shown &shown : shownRows(resultDb)) {
        if (shown.chat < 0) {
            (shown.known ? lostRows : lostJunk) += 1;
            continue;
        }
        ChatTally &tally = tallies[static_cast<size_t>(shown.chat)];
        if (!shown.known) {
            ++tally.junk;
        } else if (shown.row.chat != shown.chat) {
            ++tally.ofOtherChats;
        } else if (!seen.insert({shown.row.chat, shown.row.rowid}).second) {
            ++tally.twice;
        } else {
            const bool live = rows_[static_cast<size_t>(shown.chat)].at(shown.row.rowid);
            if (live == shown.live)
                ++(live ? tally.live : tally.deleted);
            else
                ++(live ? tally.liveAsDeleted : tally.deletedAsLive);
        }
    }
    std::vector<std::string> lines;
    for (int c = 0; c < CHATS; ++c)
        lines.push_back(tallies[static_cast<size_t>(c)].line(c));
    lines.push_back("lost: " + std::to_string(lostRows) + " chat messages, " + std::to_string(lostJunk) + " others");
    return lines;
}

std::vector<std::string> ChatTreesAccount::misplaced(const std::string &resultDb) const
{
    std::vector<std::string> faults;
    std::set<std::pair<int, long long>> inTheirChats;
    std::set<std::pair<int, long long>> lost;
    auto name = [](const Row &row) {
        return "chat " + std::to_string(row.chat) + "'s message " + std::to_string(row.rowid);
    };
    for (const Shown &shown : shownRows(resultDb)) {
        const std::string where = "in chat " + std::to_string(shown.chat);
        if (shown.chat < 0) {
            if (shown.known)
                lost.insert({shown.row.chat, shown.row.rowid});
        } else if (!shown.known) {
            faults.push_back("a row of no chat " + where);
        } else if (shown.row.chat != shown.chat) {
            faults.push_back(name(shown.row) + " " + where);
        } else if (!inTheirChats.insert({shown.row.chat, shown.row.rowid}).second) {
            faults.push_back(name(shown.row) + " twice");
        } else if (rows_[static_cast<size_t>(shown.chat)].at(shown.row.rowid) != shown.live) {
            faults.push_back(name(shown.row) + (shown.live ? " live" : " deleted"));
        }
    }
    for (int c = 0; c < CHATS; ++c) {
        for (const auto &row : rows_[static_cast<size_t>(c)]) {
            if (inTheirChats.count({c, row.first}) == 0 && lost.count({c, row.first}) == 0)
                faults.push_back(name({c, row.first}) + " nowhere");
        }
    }
    return faults;
}

std::vector<std::string> ChatTreesAccount::truth() const
{
    std::vector<std::string> lines;
    for (int c = 0; c < CHATS; ++c) {
        ChatTally tally;
        for (const auto &row : rows_[static_cast<size_t>(c)])
            ++(row.second ? tally.live : tally.deleted);
        lines.push_back(tally.line(c));
    }
    lines.push_back("lost: 0 chat messages, " + std::to_string(droppedRows_) + " others");
    return lines;
}

} // namespace swtest
