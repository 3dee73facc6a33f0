#include "ResultDatabase.h"

#include <cassert>
#include <cstdio>

#include "SwContract.h"
#include "common/TimeText.h"

namespace sw {

namespace {

// The tables, each keyed by its first column but for the messages, opened
// in one transaction. One writer and no reader while it is written: no
// journal, no sync, one lock held throughout, large pages and worker threads
// for the sort of the indexes built at the end. The rows are appended, so a
// small page cache serves as well as a large one; the sort of an index
// keeps in memory up to the cache's size per worker, and with a small cache
// it splits into runs that the workers sort side by side.
std::string schema()
{
    using namespace swcontract;
    return std::string("PRAGMA journal_mode=OFF;"
                       "PRAGMA synchronous=OFF;"
                       "PRAGMA locking_mode=EXCLUSIVE;"
                       "PRAGMA cache_size=-8192;"
                       "PRAGMA threads=4;"
                       "PRAGMA page_size=16384;") +
           createTableSql(FRIEND_TABLE, true) + createTableSql(CHAT_ROOM_TABLE, true) +
           createTableSql(CHAT_TABLE, false) + createTableSql(LOST_CHAT_TABLE, true) + "BEGIN;";
}

// The readers look a contact's chats up by contact and read them by time.
const char *const INDEXES =
    "CREATE INDEX WC_ChatRoom_friend ON WC_ChatRoom (rcFriendId);"
    "CREATE INDEX WC_Chat_chat ON WC_Chat (rcChatId, createTime);";

// "INSERT INTO table VALUES (?, ...)", one parameter a column.
std::string insertSql(const swcontract::Table &table)
{
    std::string sql = std::string("INSERT INTO ") + table.name + " VALUES (";
    for (std::size_t i = 0; i < table.count; ++i)
        sql += i ? ", ?" : "?";
    return sql + ")";
}

void bind(sqlite3_stmt *statement, int index, long long value)
{
    sqlite3_bind_int64(statement, index, value);
}

// Each statement runs right after its values are bound, while they still
// live: SQLite needs no copy of the text. Bind no temporary.
void bind(sqlite3_stmt *statement, int index, const std::string &text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void bind(sqlite3_stmt *statement, int index, const std::optional<long long> &value)
{
    if (value)
        sqlite3_bind_int64(statement, index, *value);
    else
        sqlite3_bind_null(statement, index);
}

// Binds the values to parameters 1, 2, ... in order.
template <class... Values>
void bindAll(sqlite3_stmt *statement, const Values &...values)
{
    int index = 0;
    (bind(statement, ++index, values), ...);
}

} // namespace

std::string createdText(long long createTime)
{
    using quelt::common::TimeText;
    return TimeText::of(createTime + TimeText::DISPLAY_OFFSET, TimeText::UTC);
}

bool ResultDatabase::create(const std::string &path)
{
    path_ = path;
    std::remove(path.c_str());
    db_ = openOutput(path);
    sqlite3 *db = db_.get();
    if (!db || sqlite3_exec(db, schema().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK || !chatRows_.attach(db)) {
        db_.reset();
        return false;
    }
    friend_ = prepare(db, insertSql(swcontract::FRIEND_TABLE));
    chatRoom_ = prepare(db, insertSql(swcontract::CHAT_ROOM_TABLE));
    chat_ = prepare(db, std::string("INSERT INTO ") + swcontract::CHAT_TABLE.name + " SELECT * FROM " +
                            ChatRowSource::NAME);
    lost_ = prepare(db, insertSql(swcontract::LOST_CHAT_TABLE));
    // The table's own row numbers: its rows are appended, none given one.
    removeChat_ = prepare(db, std::string("DELETE FROM ") + swcontract::CHAT_TABLE.name + " WHERE rowid = ?");
    assert(friend_ && chatRoom_ && chat_ && lost_ && removeChat_);
    return true;
}

bool ResultDatabase::run(sqlite3_stmt *statement)
{
    // Every parameter is bound for each row: no binding to clear.
    bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    failed_ = failed_ || !done;
    return done;
}

void ResultDatabase::addFriend(const FriendRow &row)
{
    const Contact &c = row.contact;
    bindAll(friend_.get(), row.rcFriendId, VALID, row.obtainWay, row.wcFriend, row.deduceFriendType, c.usrName,
            c.nickName, c.mobilePhone, c.sex, c.fullPY, row.lastChatTime, c.headImgUrl, c.headImgHDUrl,
            c.conRemark, row.chatNum, row.rcChatNum, c.country, c.province, c.city, c.sign);
    run(friend_.get());
}

void ResultDatabase::addChatRoom(long long rcChatId, long long rcFriendId, long long deduceType)
{
    bindAll(chatRoom_.get(), rcChatId, rcFriendId, deduceType);
    run(chatRoom_.get());
}

void ResultDatabase::addChats(const ChatRow *rows, size_t count)
{
    chatRows_.show(rows, count);
    run(chat_.get());
    chatRows_.show(nullptr, 0);
}

void ResultDatabase::removeChats(const std::vector<long long> &numbers)
{
    for (long long number : numbers) {
        bindAll(removeChat_.get(), number);
        run(removeChat_.get());
    }
}

void ResultDatabase::addLostChat(long long rcChatId, unsigned pageNumber, const ChatMessage &m,
                                 const std::string &taggedUserName, ObtainWay way)
{
    const std::string fromUserName;
    const std::string created = createdText(m.createTime);
    bindAll(lost_.get(), rcChatId, way == OBTAINED_LIVE ? VALID : RECOVERED, static_cast<long long>(way),
            static_cast<long long>(pageNumber), taggedUserName, fromUserName, m.tableVer, m.mesLocalId, m.mesSvrId,
            created, m.message, m.status, m.imgStatus, m.type, m.des);
    run(lost_.get());
}

void ResultDatabase::closeStatements()
{
    friend_.reset();
    chatRoom_.reset();
    chat_.reset();
    lost_.reset();
    removeChat_.reset();
}

bool ResultDatabase::finish()
{
    closeStatements();
    bool ok = !failed_ && db_ && sqlite3_exec(db_.get(), "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db_.get(), INDEXES, nullptr, nullptr, nullptr) == SQLITE_OK;
    db_.reset();
    return ok;
}

void ResultDatabase::discard()
{
    closeStatements();
    db_.reset();
    std::remove(path_.c_str());
}

} // namespace sw
