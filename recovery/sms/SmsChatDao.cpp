#include "sms/SmsChatDao.h"

#include "schema/DeclarationMend.h"
#include "schema/SqliteDeclaration.h"

#include "carve/Entity.h"
#include "sms/SmsSourceDbDao.h"
#include "sms/SmsTargetDbDao.h"
#include "common/StringFacility.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::ResultSet;
using baseapi::SqliteAssistant;
using common::Incident;

namespace {

const char *const SOURCE = "src/SmsChatDao";
const int OBTAIN_WAY_QUERIED = Entity::OBTAIN_WAY_QUERIED;
const int OBTAIN_WAY_SEEKED = Entity::OBTAIN_WAY_SEEKED;

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

const char *const CHAT_TABLES[] = {"chat", "chat_handle_join", "chat_message_join"};

const char *const INSERT_CHAT = "INSERT OR IGNORE INTO ISMS_Chat (chatId, displayName) VALUES (?, ?)";
const char *const INSERT_MEMBER = "INSERT INTO ISMS_ChatHandle (chatId, handleId) VALUES (?, ?)";
const char *const INSERT_LINK =
    "INSERT INTO ISMS_ChatMessage (chatId, srcSmsId, obtainWay, messageDate) VALUES (?, ?, ?, ?)";

// The live read of a chat table: the rowid, then the row's columns (under
// the names its declaration gives them), read from the table's own b-tree;
// and the read older phones answer, whose table lacks the last column
// (olderLast stands for it; null: none).
struct ChatRead {
    const char *table;
    const std::vector<std::string> *columns;
    const char *olderLast;

    std::string select(const std::vector<std::string> &names, bool older) const
    {
        std::string sql = "SELECT rowid";
        for (size_t i = 0; i < names.size(); ++i)
            sql += ", " + (older && i + 1 == names.size() ? std::string(olderLast) : schema::SqliteDeclaration::quoted(names[i]));
        return sql + " FROM " + table + " NOT INDEXED";
    }
};
const ChatRead CHATS = {"chat", &SmsChatDao::CHAT_COLUMNS, "NULL"};
const ChatRead MEMBERS = {"chat_handle_join", &SmsChatDao::MEMBER_COLUMNS, nullptr};
const ChatRead LINKS = {"chat_message_join", &SmsChatDao::LINK_COLUMNS, "0"};
enum ReadColumn { READ_ROWID, READ_FIRST, READ_SECOND, READ_THIRD };

// 0 when the record has no integer there.
long long integerIn(const Record &record, const std::string &column)
{
    auto value = record.getFieldValueByFieldName(column);
    return value && value->isInteger() ? value->getIntegerValue() : 0;
}

// Each reads a row of its table's live read; false for a row that holds
// none (its keys of another class).
bool rowOf(const baseapi::StatementRow &row, ChatRow &chat)
{
    chat.chatId = row.integer(READ_ROWID);
    chat.named = row.isText(READ_FIRST);
    chat.displayName = row.text(READ_FIRST);
    return true;
}

bool rowOf(const baseapi::StatementRow &row, ChatMember &member)
{
    member.chatId = row.integer(READ_FIRST);
    member.handleId = row.integer(READ_SECOND);
    return row.isInteger(READ_FIRST) && row.isInteger(READ_SECOND);
}

bool rowOf(const baseapi::StatementRow &row, ChatMessageLink &link)
{
    link.chatId = row.integer(READ_FIRST);
    link.messageId = row.integer(READ_SECOND);
    link.messageDate = row.isInteger(READ_THIRD) ? row.integer(READ_THIRD) : 0;
    return row.isInteger(READ_FIRST) && row.isInteger(READ_SECOND);
}

// Whether two rows read under one rowid hold the same values: one row read
// twice (a cell named by two pointers, a leaf copied over another).
bool sameRow(const ChatRow &a, const ChatRow &b)
{
    return a.named == b.named && a.displayName == b.displayName;
}

bool sameRow(const ChatMember &a, const ChatMember &b)
{
    return a.chatId == b.chatId && a.handleId == b.handleId;
}

bool sameRow(const ChatMessageLink &a, const ChatMessageLink &b)
{
    return a.chatId == b.chatId && a.messageId == b.messageId && a.messageDate == b.messageDate;
}

// Of chats kept under one rowid, the one read under a damaged rowid is told
// where, alone of them, the rows read next to it leave room for exactly one
// chat that the members or links name and no kept chat has: it takes that
// chat's id. Else the first stays the rowid's (the others are not stored).
void restoreRepeatedChatIds(std::vector<ChatRow> &chats, const std::vector<bool> &kept, const LiveChats &live)
{
    std::vector<long long> rowids;
    std::map<long long, std::vector<size_t>> keptOf;
    for (size_t i = 0; i < chats.size(); ++i) {
        rowids.push_back(chats[i].chatId);
        if (kept[i])
            keptOf[chats[i].chatId].push_back(i);
    }
    if (std::all_of(keptOf.begin(), keptOf.end(), [](const auto &entry) { return entry.second.size() == 1; }))
        return;
    std::set<long long> named;
    for (const ChatMember &member : live.members.rows())
        named.insert(member.chatId);
    for (const ChatMessageLink &link : live.links.rows())
        named.insert(link.chatId);
    for (const auto &entry : keptOf)
        named.erase(entry.first);
    // The one named id above the row before i and below the row after it;
    // 0 where none or several.
    auto onlyRoomFor = [&](size_t i) -> long long {
        const auto first = named.upper_bound(i > 0 ? rowids[i - 1] : 0);
        auto below = [&](std::set<long long>::const_iterator at) {
            return at != named.end() && (i + 1 == rowids.size() || *at < rowids[i + 1]);
        };
        return below(first) && !below(std::next(first)) ? *first : 0;
    };
    for (const auto &entry : keptOf) {
        size_t told = 0;
        size_t row = 0;
        long long id = 0;
        for (size_t i : entry.second) {
            if (const long long room = onlyRoomFor(i)) {
                ++told;
                row = i;
                id = room;
            }
        }
        if (entry.second.size() > 1 && told == 1) {
            chats[row].chatId = id;
            named.erase(id);
        }
    }
}

Statement prepare(void *db, const char *sql, Incident &incident)
{
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(static_cast<sqlite3 *>(db), sql, -1, &prepared, nullptr);
    if (rc != SQLITE_OK)
        incident.set(Incident::FAIL_GENERAL,
                     std::string("sqlite3_prepare_v2: ") + sqlite3_errmsg(static_cast<sqlite3 *>(db)) + " [" +
                         sql + "]",
                     SOURCE, "prepare", __LINE__);
    return Statement(prepared, sqlite3_finalize);
}

// Runs a statement that returns no rows.
bool done(void *db, sqlite3_stmt *statement, Incident &incident)
{
    if (sqlite3_step(statement) == SQLITE_DONE)
        return true;
    incident.set(Incident::FAIL_GENERAL,
                 std::string("sqlite3_step: ") + sqlite3_errmsg(static_cast<sqlite3 *>(db)), SOURCE, "step",
                 __LINE__);
    return false;
}

// Whether the phone's tables have the columns the SELECT names.
bool compiles(void *db, const char *select)
{
    Incident ignored;
    return prepare(db, select, ignored) != nullptr;
}

bool hasTable(void *db, const char *table)
{
    Incident ignored;
    const std::string sql =
        std::string("SELECT 1 FROM sqlite_master WHERE type='table' AND name='") + table + "'";
    ResultSet found;
    SqliteAssistant::query(db, 1, sql, found, ignored);
    return ignored.succeeded() && found.getRowsNum() == 1;
}

const SchemaRow *rawTable(const std::vector<SchemaRow> &rows, const std::string &table)
{
    auto row = std::find_if(rows.begin(), rows.end(), [&](const SchemaRow &raw) {
        return raw.type == "table" && common::StringFacility::caseInsensitiveCompare(raw.name, table);
    });
    return row == rows.end() ? nullptr : &*row;
}

// One transaction on db for the object's life; what was written before a
// failure is committed all the same.
class Transaction {
public:
    explicit Transaction(void *db) : db_(db) { run("BEGIN TRANSACTION;"); }
    ~Transaction() { run("END TRANSACTION;"); }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    void run(const char *sql)
    {
        Incident ignored;
        SqliteAssistant::executeSql(db_, sql, ignored);
    }
    void *db_;
};

// Reads a chat table's rows as readLiveChats does; returns which rows read
// are kept.
template <class Row>
std::vector<bool> readPlaced(void *db, const ChatRead &read, PlacedRows<Row> &rows, Incident &failure,
                             const std::vector<SchemaRow> *rawSchema)
{
    const std::vector<std::string> names =
        schema::SqliteDeclaration::namesOf(static_cast<sqlite3 *>(db), read.table, *read.columns);
    const std::string current = read.select(names, false);
    const std::string sql = read.olderLast && !compiles(db, current.c_str()) ? read.select(names, true) : current;
    // A column the declaration names otherwise than the phone is read
    // under that name, and said.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!common::StringFacility::caseInsensitiveCompare(names[i], (*read.columns)[i]) && failure.succeeded())
            failure.set(Incident::FAIL_GENERAL,
                        "table[" + rows.read().table() + "] declares its column[" + (*read.columns)[i] + "] as [" +
                            names[i] + "]: read under that name!",
                        SOURCE, "readLiveChats", __LINE__);
    }
    if (SmsChatDao::declarationDeparts(db, read.table)) {
        rows.read().markFailed();
        if (failure.succeeded())
            failure = SmsChatDao::departingDeclaration(read.table);
        return {};
    }
    if (!compiles(db, sql.c_str())) {
        // A schema SQLite finds malformed, or that misses the table, leaves
        // the table's rows to its pages.
        if (sqlite3_errcode(static_cast<sqlite3 *>(db)) == SQLITE_CORRUPT
            || (rawSchema && SmsChatDao::missesTable(db, *rawSchema, rows.read().table())))
            rows.read().markFailed();
        if (failure.succeeded())
            failure.set(Incident::FAIL_GENERAL, "table[" + rows.read().table() + "] cannot be read: " + sql, SOURCE,
                        "readLiveChats", __LINE__);
        return {};
    }
    // A damaged page may name a cell under several pointers, or a cell's
    // rowid repeat another's.
    std::vector<long long> rowids;
    std::vector<bool> usable;
    std::vector<Row> values;
    Incident incident;
    SqliteAssistant::forEachRow(
        db, sql,
        [&](const baseapi::StatementRow &row) {
            values.emplace_back();
            rowids.push_back(row.integer(READ_ROWID));
            usable.push_back(rowOf(row, values.back()));
            return true;
        },
        incident);
    const std::vector<bool> kept = LiveReadRows::onePerRowid(
        rowids, usable, [&values](size_t i, size_t j) { return sameRow(values[i], values[j]); });
    for (size_t i = 0; i < values.size(); ++i)
        rows.add(rowids[i], kept[i], std::move(values[i]));
    if (incident.succeeded())
        return kept;
    rows.read().markFailed();
    if (failure.succeeded())
        failure.set(Incident::FAIL_GENERAL, "table[" + rows.read().table() + "] read in part: " + incident.getMessage(),
                    SOURCE, "readLiveChats", __LINE__);
    return kept;
}

// Inserts each row with one statement, bound by bind; stops at the first
// failure.
template <class Row, class Bind>
void insertRows(void *db, const char *sql, const std::vector<Row> &rows, Incident &incident, Bind bind)
{
    Statement insert = prepare(db, sql, incident);
    if (!incident.succeeded())
        return;
    for (const Row &row : rows) {
        bind(insert.get(), row);
        if (!done(db, insert.get(), incident))
            return;
        sqlite3_reset(insert.get());
        sqlite3_clear_bindings(insert.get());
    }
}

void insertLinks(void *db, const std::vector<ChatMessageLink> &links, int obtainWay, Incident &incident)
{
    insertRows(db, INSERT_LINK, links, incident, [obtainWay](sqlite3_stmt *insert, const ChatMessageLink &link) {
        sqlite3_bind_int64(insert, 1, link.chatId);
        sqlite3_bind_int64(insert, 2, link.messageId);
        sqlite3_bind_int(insert, 3, obtainWay);
        // The date in seconds, as the result database keeps message dates.
        if (link.messageDate != 0)
            sqlite3_bind_int64(insert, 4, SmsTargetDbDao::toSeconds(link.messageDate));
    });
}

} // namespace

bool SmsChatDao::schemaReadable(void *sourceDb)
{
    return compiles(sourceDb, "SELECT 1 FROM sqlite_master;");
}

bool SmsChatDao::hasChatTables(void *sourceDb, const std::vector<SchemaRow> *rawSchema)
{
    return std::all_of(std::begin(CHAT_TABLES), std::end(CHAT_TABLES), [&](const char *table) {
        return (rawSchema && rawTable(*rawSchema, table) != nullptr) || hasTable(sourceDb, table);
    });
}

bool SmsChatDao::declaresTable(void *sourceDb, const std::string &table)
{
    return hasTable(sourceDb, table.c_str());
}

Incident SmsChatDao::departingDeclaration(const std::string &table)
{
    Incident departs;
    departs.set(Incident::FAIL_GENERAL,
                "table[" + table + "] declares its columns otherwise than its rows hold them: read from its pages!",
                SOURCE, "departingDeclaration", __LINE__);
    return departs;
}

bool SmsChatDao::declarationDeparts(void *sourceDb, const std::string &table)
{
    Incident unread;
    const std::string ddl = tableDdl(sourceDb, table, unread);
    return unread.succeeded() && schema::DeclarationMend::departs(ddl);
}

bool SmsChatDao::missesTable(void *sourceDb, const std::vector<SchemaRow> &rawSchema, const std::string &table)
{
    return rawTable(rawSchema, table) != nullptr && !hasTable(sourceDb, table.c_str());
}

void SmsChatDao::readLiveChats(void *sourceDb, LiveChats &live, Incident &failure,
                               const std::vector<SchemaRow> *rawSchema)
{
    const std::vector<bool> chatsKept = readPlaced(sourceDb, CHATS, live.chats, failure, rawSchema);
    readPlaced(sourceDb, MEMBERS, live.members, failure, rawSchema);
    readPlaced(sourceDb, LINKS, live.links, failure, rawSchema);
    if (!chatsKept.empty())
        restoreRepeatedChatIds(live.chats.rows(), chatsKept, live);
}

size_t SmsChatDao::addIndexedMembers(void *sourceDb, PlacedRows<ChatMember> &members, std::string &index)
{
    std::set<std::pair<long long, long long>> held;
    for (const ChatMember &member : members.rows())
        held.insert({member.chatId, member.handleId});
    size_t added = 0;
    Incident cutShort;
    SmsSourceDbDao::readIndexedRows(
        sourceDb, members.read().table(), {"chat_id", "handle_id"},
        [&](const baseapi::StatementRow &row) {
            ChatMember member;
            if (rowOf(row, member) && held.insert({member.chatId, member.handleId}).second) {
                members.addHeldElsewhere(member);
                ++added;
            }
            return true;
        },
        index, cutShort);
    return added;
}

const std::vector<std::string> SmsChatDao::CHAT_COLUMNS = {"display_name"};
const std::vector<std::string> SmsChatDao::MEMBER_COLUMNS = {"chat_id", "handle_id"};
const std::vector<std::string> SmsChatDao::LINK_COLUMNS = {"chat_id", "message_id", "message_date"};

ChatRow SmsChatDao::chatOf(const Record &record)
{
    ChatRow chat;
    chat.chatId = liveRowid(record);
    auto name = record.getFieldValueByFieldName(CHAT_COLUMNS[0]);
    chat.named = name && name->isText();
    if (chat.named)
        chat.displayName = name->getTextValue();
    return chat;
}

ChatMember SmsChatDao::memberOf(const Record &record)
{
    return {integerIn(record, MEMBER_COLUMNS[0]), integerIn(record, MEMBER_COLUMNS[1])};
}

ChatMessageLink SmsChatDao::linkOf(const Record &record)
{
    return {integerIn(record, LINK_COLUMNS[0]), integerIn(record, LINK_COLUMNS[1]), integerIn(record, LINK_COLUMNS[2])};
}

void SmsChatDao::insertLiveChats(void *targetDb, const LiveChats &live, Incident &incident)
{
    incident.reset();
    Transaction transaction(targetDb);
    insertRows(targetDb, INSERT_CHAT, live.chats.rows(), incident, [](sqlite3_stmt *insert, const ChatRow &chat) {
        sqlite3_bind_int64(insert, 1, chat.chatId);
        if (chat.named)
            sqlite3_bind_text(insert, 2, chat.displayName.data(), static_cast<int>(chat.displayName.size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 2);
    });
    if (incident.succeeded())
        insertRows(targetDb, INSERT_MEMBER, live.members.rows(), incident,
                   [](sqlite3_stmt *insert, const ChatMember &member) {
                       sqlite3_bind_int64(insert, 1, member.chatId);
                       sqlite3_bind_int64(insert, 2, member.handleId);
                   });
    if (incident.succeeded())
        insertLinks(targetDb, live.links.rows(), OBTAIN_WAY_QUERIED, incident);
}

void SmsChatDao::insertCarvedChatMessages(void *targetDb, const std::vector<ChatMessageLink> &links,
                                          Incident &incident)
{
    incident.reset();
    Transaction transaction(targetDb);
    insertLinks(targetDb, links, OBTAIN_WAY_SEEKED, incident);
}

std::string SmsChatDao::tableDdl(void *sourceDb, const std::string &table, Incident &incident,
                                 const std::vector<SchemaRow> *rawSchema)
{
    ResultSet result;
    // A damaged serial type may store the text as a blob, which SQLite's
    // own read of the schema takes as text all the same.
    SqliteAssistant::query(sourceDb, 1,
                           "SELECT CAST(sql AS TEXT) FROM sqlite_master WHERE type='table' AND name='" + table + "'",
                           result, incident);
    if ((!incident.succeeded() || result.getRowsNum() == 0) && rawSchema) {
        const SchemaRow *row = rawTable(*rawSchema, table);
        if (row && !row->sql.empty())
            incident.reset();
        return row ? row->sql : std::string();
    }
    if (!incident.succeeded() || result.getRowsNum() == 0 || !result.getValue(0, 0u)->isText())
        return std::string();
    return result.getValue(0, 0u)->getTextValue();
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
