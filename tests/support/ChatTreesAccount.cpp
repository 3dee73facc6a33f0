#include "ChatTreesAccount.h"

#include "SqliteFixture.h"
#include "SwContract.h"
#include "TempDir.h"
#include "WeChatFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

using testsupport::SqlRow;
using testsupport::SqlValue;

namespace swtest {

const char *const ChatTreesAccount::OTHER_TABLE = "Hello";

namespace {

const long long FIRST_TIME = 1600000000;
const long long MINUTE = 60;
const long long FIRST_SERVER_ID = 500000;
// Every ninth message is deleted, from the fourth on, but in the last ones
// of a chat with an interior root (the layout's undeleted tail): a deletion
// on its last leaf, which is seldom full, merges that leaf with its
// neighbour, and the rows deleted from both are gone.
const long long DELETED_EVERY = 9;
const long long FIRST_DELETED = 4;
// The message of the second chat long enough for an overflow chain.
const int OVERFLOW_CHAT = 1;
// The round in which one text goes to each of the chats with interior roots
// in the same second, and the chat in which it is deleted.
const long long MASS_ROUND = 100;
const int MASS_DELETED_IN = 0;
const char *const MASS_TEXT = "notice to everyone: the meeting moves to three o'clock";
// The length of the dropped chat's texts, and of the other table's.
const size_t DROPPED_BYTES = 100;
const size_t OTHER_BYTES = 40;
const char *const DROPPED_USER = "wxid_gone";
// The logged account's: the chat whose table the log drops, its rows
// numbered on from the dropped chat's; and the messages the log adds to
// each of the chats it adds to.
const char *const LOG_DROPPED_USER = "wxid_gone_later";
const long long LOG_DROPPED_ROWS = 40;
const long long LOG_ADDED_ROWS = 10;
const int LOG_ADDED_TO[] = {1, 3};
// The log deletes the messages of the chats with interior roots but every
// third, the undeleted tail, the overflowing and the mass text.
const long long LOG_KEPT_EVERY = 3;
const char *const CHAT_PREFIX = "Chat_";
// The histories': the rounds before a restart or a VACUUM, the restarts of
// the four checkpoints, which messages a round deletes (those whose rowid
// and round add up to a multiple of this) and how many it adds to each chat
// it adds to; the chat created only in the log and its messages.
const long long HISTORY_ROUNDS = 4;
const long long CHECKPOINTS = 4;
const long long ROUND_DELETES_EVERY = 13;
const long long ROUND_ADDED_ROWS = 6;
const char *const LOG_CREATED_USER = "wxid_new_in_log";
const long long LOG_CREATED_ROWS = 30;

const char *const CHAT_USERS[ChatTreesAccount::CHATS] = {"wxid_tree_one", "wxid_tree_two", "wxid_tree_three",
                                                           "wxid_small"};

// Where the file header holds the first freelist trunk.
const size_t FIRST_TRUNK_AT = 32;

std::string droppedText(long long row)
{
    return "gone " + std::to_string(row) + ": " + testsupport::patternText(DROPPED_BYTES, unsigned(row));
}

std::string createdText(long long row)
{
    return "new in the log " + std::to_string(row) + ": " + testsupport::patternText(OTHER_BYTES, unsigned(row));
}

// Whether a table of `rows` rows spread over `rounds` rounds of filling
// takes a row in this round (from 1): `rows` of the rounds do.
bool takesRowIn(long long round, long long rows, long long rounds)
{
    return round * rows / rounds != (round - 1) * rows / rounds;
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

// The rows of a query on a result database, each handed to take; nothing
// when the database cannot be read.
void forEachRow(const std::string &resultDb, const char *sql, const std::function<void(sqlite3_stmt *)> &take)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(resultDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            take(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

std::string bytesOf(sqlite3_stmt *statement, int column)
{
    const void *bytes = sqlite3_column_blob(statement, column);
    return bytes ? std::string(static_cast<const char *>(bytes), static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                 : std::string();
}

std::vector<ResultRow> resultRows(const std::string &resultDb)
{
    std::vector<ResultRow> rows;
    for (const char *sql : {"SELECT rcChatId, obtainWay, message FROM WC_Chat",
                            "SELECT 0, obtainWay, message FROM WC_LostFriendChat"}) {
        forEachRow(resultDb, sql, [&rows](sqlite3_stmt *row) {
            rows.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), bytesOf(row, 2)});
        });
    }
    return rows;
}

// Each chat of a result database and the nickname of its contact.
std::map<long long, std::string> chatContacts(const std::string &resultDb)
{
    std::map<long long, std::string> contacts;
    forEachRow(resultDb, "SELECT rcChatId, nickName FROM WC_ChatRoom JOIN WC_Friend USING (rcFriendId)",
               [&contacts](sqlite3_stmt *row) { contacts[sqlite3_column_int64(row, 0)] = bytesOf(row, 1); });
    return contacts;
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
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

ChatTreesAccount::Layout ChatTreesAccount::wide()
{
    return {4096, {240, 170, 140, 12}, {48, 96, 104, 60}, 80, 120, 5000, 90, 150, true, false};
}

ChatTreesAccount::Layout ChatTreesAccount::deep()
{
    // Two messages of the first chat fill a leaf, and an interior page names
    // some sixty children.
    return {512, {150, 24, 18, 4}, {160, 100, 110, 60}, 10, 10, 1500, 16, 30, false, true};
}

ChatTreesAccount::ChatTreesAccount(const std::string &path, const Layout &layout, long long rounds)
    : layout_(layout), path_(path), rows_(CHATS), massRowid_(CHATS, 0)
{
    for (const char *user : CHAT_USERS)
        tables_.push_back(chatTableOf(user));
    testsupport::SqliteFixture db(path, layout_.pageSize, layout_.reservedBytes);
    write(db, false);
    for (long long round = 1; round <= rounds; ++round) {
        earlierFiles_.push_back(testsupport::readFile(path));
        logRound(db, round);
    }
    db.close();
    readGeometry();
}

std::vector<std::string> ChatTreesAccount::earlierVersionsOf(unsigned page) const
{
    const size_t size = pageSize();
    const size_t at = static_cast<size_t>(page - 1) * size;
    const std::string now = testsupport::readFile(path_).substr(at, size);
    std::vector<std::string> versions;
    for (const std::string &file : earlierFiles_) {
        if (at + size > file.size())
            continue;
        std::string version = file.substr(at, size);
        if (version != now && std::find(versions.begin(), versions.end(), version) == versions.end())
            versions.push_back(std::move(version));
    }
    return versions;
}

ChatTreesAccount::ChatTreesAccount(const std::string &folder, const Layout &layout, testsupport::LogShape shape)
    : layout_(layout), rows_(CHATS), massRowid_(CHATS, 0)
{
    writeLogged(folder, [this](sqlite3 *connection) {
        testsupport::SqliteFixture db(connection);
        writeLogCommits(db);
    }, shape);
}

ChatTreesAccount::ChatTreesAccount(const std::string &folder, const Layout &layout, History history)
    : layout_(layout), rows_(CHATS), massRowid_(CHATS, 0)
{
    writeLogged(folder, [this, history](sqlite3 *connection) { writeHistory(connection, history); },
                testsupport::LogShape::CHANGES_IN_LOG);
}

void ChatTreesAccount::writeLogged(const std::string &folder, const std::function<void(sqlite3 *)> &loggedPart,
                                   testsupport::LogShape shape)
{
    for (const char *user : CHAT_USERS)
        tables_.push_back(chatTableOf(user));
    testsupport::LoggedContent content;
    content.pageSize = layout_.pageSize;
    content.checkpointedPart = [this](sqlite3 *connection) {
        testsupport::SqliteFixture db(connection);
        write(db, true);
    };
    content.loggedPart = loggedPart;
    logged_ = testsupport::writeLogged(folder, swcontract::MESSAGE_DB, content, shape);
    path_ = logged_.path;
}

void ChatTreesAccount::writeHistory(sqlite3 *connection, History history)
{
    testsupport::SqliteFixture db(connection);
    db.exec("DROP TABLE " + chatTableOf(LOG_DROPPED_USER));
    long long round = 0;
    auto rounds = [&](long long count) {
        for (long long i = 0; i < count; ++i)
            logRound(db, ++round);
    };
    switch (history) {
    case History::RESTARTED:
        rounds(HISTORY_ROUNDS);
        testsupport::restartLog(connection);
        rounds(1);
        break;
    case History::FOUR_CHECKPOINTS:
        for (long long generation = CHECKPOINTS; generation >= 1; --generation) {
            rounds(generation);
            if (generation > 1)
                testsupport::restartLog(connection);
        }
        break;
    case History::VACUUM:
        rounds(HISTORY_ROUNDS);
        db.exec("VACUUM");
        break;
    case History::DROPPED_AND_CREATED: {
        rounds(1);
        const std::string created = chatTableOf(LOG_CREATED_USER);
        db.exec(createChatTable(created));
        long long serverId = FIRST_SERVER_ID + 200000;
        for (long long r = 1; r <= LOG_CREATED_ROWS; ++r)
            db.insert(created, chatRow(++serverId, FIRST_TIME + MINUTE * r, createdText(r), r % 2));
        rounds(1);
        for (long long r = 1; r <= LOG_CREATED_ROWS; r += DELETED_EVERY)
            db.erase(created, r);
        rounds(HISTORY_ROUNDS);
        break;
    }
    }
}

void ChatTreesAccount::logRound(testsupport::SqliteFixture &db, long long round)
{
    db.exec("BEGIN");
    for (int c = 0; c < CHATS; ++c) {
        for (auto &row : rows_[static_cast<size_t>(c)]) {
            const bool kept = row.first == massRowid_[static_cast<size_t>(c)] ||
                              (c == OVERFLOW_CHAT && row.first == layout_.overflowRow);
            if (row.second && !kept && (row.first + round) % ROUND_DELETES_EVERY == 0) {
                db.erase(tables_[static_cast<size_t>(c)], row.first);
                row.second = false;
            }
        }
    }
    long long serverId = FIRST_SERVER_ID + 100000 + round * 1000;
    const long long time = FIRST_TIME + MINUTE * (100000 + round * 100);
    for (int c : LOG_ADDED_TO) {
        std::map<long long, bool> &rows = rows_[static_cast<size_t>(c)];
        for (long long i = 0; i < ROUND_ADDED_ROWS; ++i) {
            const long long row = static_cast<long long>(rows.size()) + 1;
            rows[db.insert(tables_[static_cast<size_t>(c)], chatRow(++serverId, time + i, messageText(c, row), row % 2))] =
                true;
        }
    }
    db.exec("COMMIT");
}

void ChatTreesAccount::write(testsupport::SqliteFixture &db, bool logged)
{
    db.exec("BEGIN");
    const std::string dropped = chatTableOf(DROPPED_USER);
    db.exec(createChatTable(dropped));
    droppedRows_ = layout_.droppedRows;
    for (long long r = 1; r <= droppedRows_; ++r)
        db.insert(dropped, chatRow(FIRST_SERVER_ID - r, FIRST_TIME + MINUTE * r, droppedText(r), r % 2));
    fill(db);
    deleteRows(db);
    db.exec("DROP TABLE " + dropped);
    if (logged) {
        const std::string droppedLater = chatTableOf(LOG_DROPPED_USER);
        db.exec(createChatTable(droppedLater));
        for (long long r = droppedRows_ + 1; r <= droppedRows_ + LOG_DROPPED_ROWS; ++r)
            db.insert(droppedLater, chatRow(FIRST_SERVER_ID - r, FIRST_TIME + MINUTE * r, droppedText(r), r % 2));
        droppedRows_ += LOG_DROPPED_ROWS;
    }
    db.exec("COMMIT");
}

void ChatTreesAccount::writeLogCommits(testsupport::SqliteFixture &db)
{
    db.exec("DROP TABLE " + chatTableOf(LOG_DROPPED_USER));
    db.exec("BEGIN");
    for (int c = 0; c < TREES; ++c) {
        for (auto &row : rows_[static_cast<size_t>(c)]) {
            const bool kept = row.first % LOG_KEPT_EVERY == 0 || row.first == massRowid_[static_cast<size_t>(c)] ||
                              (c == OVERFLOW_CHAT && row.first == layout_.overflowRow) ||
                              row.first > layout_.rows[c] - layout_.undeletedTail;
            if (row.second && !kept) {
                db.erase(tables_[static_cast<size_t>(c)], row.first);
                row.second = false;
            }
        }
    }
    db.exec("COMMIT");
    long long serverId = FIRST_SERVER_ID + 100000;
    const long long time = FIRST_TIME + MINUTE * 100000;
    db.exec("BEGIN");
    for (int c : LOG_ADDED_TO) {
        std::map<long long, bool> &rows = rows_[static_cast<size_t>(c)];
        for (long long i = 0; i < LOG_ADDED_ROWS; ++i) {
            const long long row = static_cast<long long>(rows.size()) + 1;
            const SqlRow message = chatRow(++serverId, time + i, messageText(c, row), row % 2);
            rows[db.insert(tables_[static_cast<size_t>(c)], message)] = true;
        }
    }
    db.exec("COMMIT");
}

std::string ChatTreesAccount::messageText(int chat, long long row) const
{
    std::string text = "chat " + std::to_string(chat) + " message " + std::to_string(row) + ": ";
    const size_t bytes = chat == OVERFLOW_CHAT && row == layout_.overflowRow ? layout_.overflowBytes
                                                                             : layout_.textBytes[chat];
    return text + testsupport::patternText(bytes > text.size() ? bytes - text.size() : 1,
                                           static_cast<unsigned>(chat * 1000 + row));
}

void ChatTreesAccount::fill(testsupport::SqliteFixture &db)
{
    for (const std::string &table : tables_)
        db.exec(createChatTable(table));
    db.exec(std::string("CREATE TABLE ") + OTHER_TABLE + " (id INTEGER PRIMARY KEY, note TEXT)");
    long long serverId = FIRST_SERVER_ID;
    const long long rounds = *std::max_element(std::begin(layout_.rows), std::end(layout_.rows));
    auto takes = [&](long long round, long long rows) {
        return layout_.spread ? takesRowIn(round, rows, rounds) : round <= rows;
    };
    for (long long round = 1; round <= rounds; ++round) {
        for (int c = 0; c < CHATS; ++c) {
            if (!takes(round, layout_.rows[c]))
                continue;
            const long long row = static_cast<long long>(rows_[c].size()) + 1;
            const bool mass = layout_.massText && round == MASS_ROUND && c < TREES;
            const long long time = mass ? FIRST_TIME + MINUTE * MASS_ROUND : FIRST_TIME + MINUTE * round + c;
            const long long rowid =
                db.insert(tables_[c], chatRow(++serverId, time, mass ? MASS_TEXT : messageText(c, row), row % 2));
            rows_[c][rowid] = true;
            if (mass)
                massRowid_[c] = rowid;
        }
        if (takes(round, layout_.otherRows))
            db.insert(OTHER_TABLE, {SqlValue::null(), SqlValue::text(testsupport::patternText(OTHER_BYTES, unsigned(round)))});
    }
}

void ChatTreesAccount::deleteRows(testsupport::SqliteFixture &db)
{
    for (int c = 0; c < CHATS; ++c) {
        for (auto &row : rows_[c]) {
            const bool overflow = c == OVERFLOW_CHAT && row.first == layout_.overflowRow;
            const bool mass = row.first == massRowid_[c];
            const bool inTail = c < TREES && row.first > layout_.rows[c] - layout_.undeletedTail;
            if ((row.first % DELETED_EVERY == FIRST_DELETED && !overflow && !mass && !inTail)
                || (mass && c == MASS_DELETED_IN)) {
                db.erase(tables_[c], row.first);
                row.second = false;
            }
        }
    }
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
    return layout_.pageSize;
}

unsigned ChatTreesAccount::rootOf(int chat) const
{
    return roots_[static_cast<size_t>(chat)];
}

const std::vector<unsigned> &ChatTreesAccount::leavesOf(int chat) const
{
    return leaves_[static_cast<size_t>(chat)];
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

bool ChatTreesAccount::isDroppedRow(const std::string &text) const
{
    long long row = 0;
    std::string word;
    std::istringstream in(text);
    return in >> word >> row && word == "gone" && row >= 1 && row <= droppedRows_ && text == droppedText(row);
}

std::vector<ChatTreesAccount::Shown> ChatTreesAccount::shownRows(const std::string &resultDb) const
{
    // sw names the contact of a chat it finds in no contact table by the
    // hash of its table's name.
    std::map<long long, int> chatOfNumber;
    for (const auto &chat : chatContacts(resultDb)) {
        chatOfNumber[chat.first] = OTHER_CHAT;
        for (int c = 0; c < CHATS; ++c) {
            const std::string hash = tables_[static_cast<size_t>(c)].substr(std::strlen(CHAT_PREFIX));
            if (endsWith(chat.second, hash))
                chatOfNumber[chat.first] = c;
        }
    }
    std::vector<Shown> rows;
    for (ResultRow &result : resultRows(resultDb)) {
        const auto number = chatOfNumber.find(result.chat);
        const int chat = result.chat == 0 ? LOST : number == chatOfNumber.end() ? OTHER_CHAT : number->second;
        Shown shown{chat, false, {}, result.way == 1, std::move(result.text)};
        shown.known = rowOf(shown.text, shown.chat, shown.row);
        rows.push_back(std::move(shown));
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
