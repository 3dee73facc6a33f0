#include "sms/SmsTargetDbDao.h"

#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::SqliteAssistant;
using common::Incident;

namespace {

const char *const SOURCE = "src/SmsTargetDbDao";

const char *const HANDLE_INSERT =
    "INSERT INTO ISMS_Handle (validFlag, obtainWay, pageNumber, pageOffset, handleId, country, "
    "service, id) VALUES (@validFlag, @obtainWay, @pageNumber, @pageOffset, @handleId, @country, "
    "@service, @id);";

const char *const MESSAGE_INSERT =
    "INSERT INTO ISMS_Message (validFlag, obtainWay, pageNumber, pageOffset, srcSmsId, handleId, "
    "content, service, \"date\", dateRead, isDeliverd, isFromMe, isRead, isSent) VALUES "
    "(@validFlag, @obtainWay, @pageNumber, @pageOffset, @srcSmsId, @handleId, @content, @service, "
    "@date, @dateRead, @isDeliverd, @isFromMe, @isRead, @isSent);";

const char *const INITIALIZE[] = {
    "PRAGMA synchronous = OFF",
    "PRAGMA journal_mode = MEMORY",
    "PRAGMA temp_store = MEMORY",
    "PRAGMA page_size = 4096",
    // Index builds and groupings sort a million rows on big phones: let the
    // sorter spread them over a few threads.
    "PRAGMA threads = 4",
    "CREATE TABLE ISMS_Handle (rcHandleId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, validFlag "
    "BIGINT NOT NULL, obtainWay SMALLINT NOT NULL, pageNumber INTEGER, pageOffset INTEGER, "
    "handleId INTEGER NOT NULL, country VARCHAR(16), service VARCHAR(16), id VARCHAR(64) NOT NULL, "
    "smsNum INTEGER NOT NULL DEFAULT 0, rcSmsNum INTEGER NOT NULL DEFAULT 0);",
    "CREATE TABLE ISMS_Message (rcSmsId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, validFlag "
    "BIGINT NOT NULL, obtainWay SMALLINT NOT NULL, pageNumber INTEGER, pageOffset INTEGER, "
    "srcSmsId INTEGER, handleId INTEGER, content VARCHAR(512), service VARCHAR(16), \"date\" "
    "INTEGER, dateRead INTEGER, isDeliverd INTEGER, isFromMe INTEGER, isRead INTEGER, isSent "
    "INTEGER);",
    // The phone's chats: their names, members and messages (srcSmsId is the
    // message's ROWID), the links read live or carved.
    "CREATE TABLE ISMS_Chat (chatId INTEGER NOT NULL PRIMARY KEY, displayName TEXT);",
    "CREATE TABLE ISMS_ChatHandle (chatId INTEGER NOT NULL, handleId INTEGER NOT NULL);",
    "CREATE TABLE ISMS_ChatMessage (chatId INTEGER NOT NULL, srcSmsId INTEGER NOT NULL, obtainWay "
    "SMALLINT NOT NULL, messageDate INTEGER);",
};

// Only the indexes that the statements after them use are built, once
// every row is in.
const char *const INDEXES[] = {
    "CREATE UNIQUE INDEX Handle_HandleId_Index on ISMS_Handle (handleId ASC);",
};

// Each handle's messages and carved messages, counted in one pass over the
// messages; for a database whose messages were not counted as they went in.
const char *const COUNT_MESSAGES =
    "WITH C AS MATERIALIZED (SELECT handleId AS h, count(1) AS n, sum(obtainWay=2) AS r FROM ISMS_Message "
    "GROUP BY handleId) UPDATE ISMS_Handle SET smsNum = ifnull((SELECT n FROM C WHERE h = "
    "ISMS_Handle.handleId), 0), rcSmsNum = ifnull((SELECT r FROM C WHERE h = ISMS_Handle.handleId), 0);";
const char *const SET_COUNTS = "UPDATE ISMS_Handle SET smsNum = ?, rcSmsNum = ? WHERE handleId = ?;";

// Duplicates share their content and date (dates are whole numbers or
// NULL). Of each such group the live rows stay; the carved rows go, but for
// the latest carved one of a group without a live row. Rows without content
// are never duplicates. Only rows whose date is shared are grouped by their
// content: for a database whose dates were not kept as they went in, the
// shared dates are found on a date index.
const char *const DUPLICATES[] = {
    "CREATE INDEX Message_Date_Index on ISMS_Message (\"date\" ASC);",
    "CREATE TEMP TABLE ISMS_Duplicate AS SELECT \"date\" AS d, content AS c, MAX(rcSmsId) AS keep, "
    "MAX(obtainWay=1) AS live FROM ISMS_Message WHERE content IS NOT NULL AND (\"date\" IS NULL "
    "OR \"date\" IN (SELECT \"date\" FROM ISMS_Message GROUP BY \"date\" HAVING count(*)>1)) "
    "GROUP BY \"date\", content HAVING count(*)>1;",
    "DELETE FROM ISMS_Message WHERE obtainWay<>1 AND rcSmsId IN (SELECT M.rcSmsId FROM "
    "temp.ISMS_Duplicate D JOIN ISMS_Message M ON M.\"date\" IS D.d AND M.content=D.c WHERE D.live "
    "OR M.rcSmsId<>D.keep);",
    "DROP TABLE temp.ISMS_Duplicate;",
};

// The same search where the shared dates were kept as the rows went in (in
// ISMS_SharedDate): one pass over the messages picks the rows of those
// dates, or of none, and the groups are formed among them alone.
const char *const SHARED_DATES = "CREATE TEMP TABLE ISMS_SharedDate (d INTEGER PRIMARY KEY);";
const char *const INSERT_SHARED_DATE = "INSERT INTO temp.ISMS_SharedDate (d) VALUES (?);";
const char *const DUPLICATES_OF_SHARED_DATES[] = {
    "CREATE TEMP TABLE ISMS_Candidate AS SELECT rcSmsId AS id, \"date\" AS d, content AS c, obtainWay AS way "
    "FROM ISMS_Message WHERE content IS NOT NULL AND (\"date\" IS NULL OR \"date\" IN (SELECT d FROM "
    "temp.ISMS_SharedDate));",
    "CREATE TEMP TABLE ISMS_Duplicate AS SELECT d, c, MAX(id) AS keep, MAX(way=1) AS live FROM "
    "temp.ISMS_Candidate GROUP BY d, c HAVING count(*)>1;",
    "DELETE FROM ISMS_Message WHERE rcSmsId IN (SELECT C.id FROM temp.ISMS_Candidate C JOIN "
    "temp.ISMS_Duplicate D ON C.d IS D.d AND C.c=D.c WHERE C.way<>1 AND (D.live OR C.id<>D.keep));",
    "DROP TABLE temp.ISMS_Duplicate;",
    "DROP TABLE temp.ISMS_Candidate;",
    "DROP TABLE temp.ISMS_SharedDate;",
};

// What the chat links below read, and where they go.
const char *const CHAT_TABLES[] = {
    "CREATE INDEX ChatMessage_SrcSmsId_Index on ISMS_ChatMessage (srcSmsId ASC, obtainWay ASC);",
    "CREATE INDEX ChatMessage_Date_Index on ISMS_ChatMessage (messageDate ASC, obtainWay ASC);",
    "CREATE INDEX ChatHandle_ChatId_Index on ISMS_ChatHandle (chatId ASC, handleId ASC);",
    "CREATE TABLE ISMS_MessageChat (rcSmsId INTEGER NOT NULL PRIMARY KEY, chatId INTEGER NOT NULL);",
};

const char *const ANY_CHAT_LINK = "SELECT 1 FROM ISMS_ChatMessage LIMIT 1;";

// The group chat (a chat of several members) of each message that has one.
// A message is linked by its ROWID; a carved message, whose ROWID is mostly
// lost with its cell's head, also by its date, which newer phones keep in
// the link. A live link wins over a carved one; a carved message or link
// counts only when the message's sender is a member of the chat or the
// owner (handle 0), since a carved row may be a leftover of another.
// Without any link no message has a chat: the statements are skipped, as
// each passes over every message.
const char *const CHAT_LINKS[] = {
    "INSERT INTO ISMS_MessageChat SELECT rcSmsId, chatId FROM (SELECT M.rcSmsId AS rcSmsId, (SELECT "
    "J.chatId FROM ISMS_ChatMessage J WHERE J.srcSmsId = M.srcSmsId AND ((J.obtainWay = 1 AND "
    "M.obtainWay = 1) OR M.handleId = 0 OR EXISTS (SELECT 1 FROM ISMS_ChatHandle CH WHERE CH.chatId = "
    "J.chatId AND CH.handleId = M.handleId)) ORDER BY J.obtainWay, J.chatId LIMIT 1) AS chatId FROM "
    "ISMS_Message M WHERE M.srcSmsId IS NOT NULL) WHERE chatId IS NOT NULL;",
    "INSERT INTO ISMS_MessageChat SELECT rcSmsId, chatId FROM (SELECT M.rcSmsId AS rcSmsId, (SELECT "
    "J.chatId FROM ISMS_ChatMessage J WHERE J.messageDate = M.\"date\" AND (M.handleId = 0 OR EXISTS "
    "(SELECT 1 FROM ISMS_ChatHandle CH WHERE CH.chatId = J.chatId AND CH.handleId = M.handleId)) ORDER BY "
    "J.obtainWay, J.chatId LIMIT 1) AS chatId FROM ISMS_Message M WHERE M.obtainWay <> 1 AND M.\"date\" "
    "<> 0 AND M.rcSmsId NOT IN (SELECT rcSmsId FROM ISMS_MessageChat)) WHERE chatId IS NOT NULL;",
    "DELETE FROM ISMS_MessageChat WHERE chatId NOT IN (SELECT chatId FROM ISMS_ChatHandle GROUP BY chatId "
    "HAVING count(DISTINCT handleId) > 1);",
};

const char *const FINISH[] = {
    "PRAGMA synchronous = NORMAL",
    "PRAGMA journal_mode = OFF",
    "PRAGMA temp_store=DEFAULT",
    "CREATE VIEW ISMS_ShortMessage AS  SELECT H.handleId, H.id, H.country, M.rcSmsId, M.validFlag, "
    "M.obtainWay, M.pageNumber, M.pageOffset, M.srcSmsId, M.content, M.service, datetime(M.date + "
    "978307200, 'unixepoch', 'localtime') AS date, M.dateRead, M.isDeliverd, M.isFromMe, M.isRead, "
    "M.isSent, MC.chatId AS chatId FROM ISMS_Message M LEFT JOIN ISMS_Handle H ON "
    "M.handleId=H.handleId LEFT JOIN ISMS_MessageChat MC ON MC.rcSmsId = M.rcSmsId ORDER BY h.id, "
    "m.date;",
};

// The lock of every operation, and the INSERT statements kept between calls.
std::mutex lock;

// What went into the messages table here, for one database at a time (the
// one initialized last): each handle's messages and carved messages, and
// every message's date. The handle table's counts and the search for
// duplicates then need no pass over every message.
class InsertedMessages {
public:
    struct Counts {
        long long messages = 0;
        long long carved = 0;
    };

    void start(void *db)
    {
        db_ = db;
        byHandle_.clear();
        std::vector<long long>().swap(dates_);
    }
    void stop(void *db)
    {
        if (db_ == db)
            start(nullptr);
    }
    bool kept(void *db) const { return db && db_ == db; }
    // A message just inserted into db; one without a handle counts for
    // none, one without a date has none kept.
    void add(void *db, const SmsMessage &message)
    {
        if (!kept(db))
            return;
        if (message.hasDate())
            dates_.push_back(SmsTargetDbDao::toSeconds(message.getDate()));
        if (!message.hasHandleId())
            return;
        Counts &counts = byHandle_[message.getHandleId()];
        ++counts.messages;
        if (message.getObtainWay() == Entity::OBTAIN_WAY_SEEKED)
            ++counts.carved;
    }
    const std::unordered_map<long long, Counts> &byHandle() const { return byHandle_; }
    // The dates of two messages or more, each once; the dates are then let
    // go, as nothing else needs them.
    std::vector<long long> takeSharedDates()
    {
        std::vector<long long> dates;
        dates.swap(dates_);
        std::sort(dates.begin(), dates.end());
        std::vector<long long> shared;
        for (size_t i = 1; i < dates.size(); ++i)
            if (dates[i] == dates[i - 1] && (shared.empty() || shared.back() != dates[i]))
                shared.push_back(dates[i]);
        return shared;
    }

private:
    void *db_ = nullptr;
    std::unordered_map<long long, Counts> byHandle_;
    std::vector<long long> dates_;
};

InsertedMessages inserted;

// An INSERT prepared on one connection, with the index of each named
// parameter in the order rows bind them, and the report lines of its
// failures.
struct KeptStatement {
    KeptStatement(std::string insert, std::vector<std::string> bindOrder, const char *reporter,
                  uint32_t prepareAt, uint32_t resetAt, uint32_t stepAt)
        : sql(std::move(insert)), names(std::move(bindOrder)), function(reporter),
          prepareLine(prepareAt), resetLine(resetAt), stepLine(stepAt)
    {
    }

    std::string sql;
    std::vector<std::string> names;
    const char *function;
    uint32_t prepareLine;
    uint32_t resetLine;
    uint32_t stepLine;
    sqlite3_stmt *statement = nullptr;
    sqlite3 *db = nullptr;
    std::vector<int> indexes;

    void release()
    {
        sqlite3_finalize(statement);
        statement = nullptr;
        db = nullptr;
        indexes.clear();
    }

    // Ready for a new row on db: reused after a reset, or prepared anew.
    bool prepare(void *connection, Incident &incident)
    {
        if (statement && db != connection) {
            release();
        } else if (statement) {
            int rc = sqlite3_reset(statement);
            if (rc != SQLITE_OK) {
                fail("sqlite3_reset: ", rc, resetLine, incident);
                return false;
            }
        }
        if (statement)
            return true;
        sqlite3 *target = static_cast<sqlite3 *>(connection);
        int rc = sqlite3_prepare_v2(target, sql.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            statement = nullptr;
            fail("sqlite3_prepare_v2: ", rc, prepareLine, incident);
            return false;
        }
        db = target;
        for (const auto &name : names)
            indexes.push_back(sqlite3_bind_parameter_index(statement, ("@" + name).c_str()));
        return true;
    }

    // Runs the bound row; returns its row id, or 0 on failure.
    long long step(Incident &incident)
    {
        int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            // A failed step leaves its error in the statement until reset:
            // clear it here so that it does not fail the next row.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            fail("sqlite3_step: ", rc, stepLine, incident);
            return 0;
        }
        sqlite3_clear_bindings(statement);
        return sqlite3_last_insert_rowid(db);
    }

    void fail(const char *call, int rc, uint32_t line, Incident &incident) const
    {
        incident.set(Incident::FAIL_GENERAL, std::string(call) + sqlite3_errstr(rc), SOURCE,
                     function, line);
    }
};

const std::vector<std::string> MESSAGE_COLUMNS{
    "validFlag", "obtainWay", "pageNumber", "pageOffset", "srcSmsId", "handleId", "content",
    "service",   "date",      "dateRead",   "isDeliverd", "isFromMe", "isRead",   "isSent"};

// Messages that one multi-row INSERT takes: a million rows go in with far
// fewer statement runs (each of which also updates the AUTOINCREMENT count).
const size_t MESSAGES_PER_INSERT = 32;

// The message INSERT for MESSAGES_PER_INSERT rows, and its parameters: each
// column's name followed by "_" and the row's number.
std::string messageChunkInsert()
{
    std::string sql = MESSAGE_INSERT;
    sql = sql.substr(0, sql.find(" VALUES ") + 8);
    for (size_t row = 0; row < MESSAGES_PER_INSERT; ++row) {
        sql += row ? ", (" : "(";
        for (size_t column = 0; column < MESSAGE_COLUMNS.size(); ++column)
            sql += (column ? ", @" : "@") + MESSAGE_COLUMNS[column] + "_" + std::to_string(row);
        sql += ")";
    }
    return sql + ";";
}

std::vector<std::string> messageChunkParameters()
{
    std::vector<std::string> names;
    for (size_t row = 0; row < MESSAGES_PER_INSERT; ++row)
        for (const auto &column : MESSAGE_COLUMNS)
            names.push_back(column + "_" + std::to_string(row));
    return names;
}

KeptStatement handleInsert{HANDLE_INSERT,
                           {"validFlag", "obtainWay", "pageNumber", "pageOffset", "handleId",
                            "country", "service", "id"},
                           "_insertSmsHandle", 155, 174, 216};
KeptStatement messageInsert{MESSAGE_INSERT, MESSAGE_COLUMNS, "_insertSmsMessage", 281, 306, 372};
KeptStatement messageChunk{messageChunkInsert(), messageChunkParameters(), "_insertSmsMessage", 281,
                           306, 372};

// Binds the named parameters of a kept statement in their order; after the
// first failure the others are skipped and the incident keeps that failure.
// A value goes straight to SQLite; only a failed bind is bound again through
// SqliteAssistant, which fails the same way and reports it.
class Binder {
public:
    Binder(KeptStatement &kept, Incident &incident) : kept_(kept), incident_(incident) {}

    Binder &int64(const char *name, bool hasValue, long long value)
    {
        int index = next(name);
        if (incident_.succeeded() &&
            (hasValue ? sqlite3_bind_int64(kept_.statement, index, value) : bindNull(index)) != SQLITE_OK)
            SqliteAssistant::bindInt64ValueToField(name, kept_.statement, index, true, !hasValue, value, incident_);
        return *this;
    }
    Binder &int32(const char *name, bool hasValue, int value)
    {
        int index = next(name);
        if (incident_.succeeded() &&
            (hasValue ? sqlite3_bind_int(kept_.statement, index, value) : bindNull(index)) != SQLITE_OK)
            SqliteAssistant::bindIntValueToField(name, kept_.statement, index, true, !hasValue, value, incident_);
        return *this;
    }
    Binder &text(const char *name, bool hasValue, const std::string &value)
    {
        int index = next(name);
        if (incident_.succeeded() &&
            (hasValue ? sqlite3_bind_text(kept_.statement, index, value.c_str(), -1, SQLITE_TRANSIENT)
                      : bindNull(index)) != SQLITE_OK)
            SqliteAssistant::bindTextValueToField(name, kept_.statement, index, true, !hasValue, value, incident_);
        return *this;
    }
    // validFlag and obtainWay: always written.
    Binder &entity(const Entity &row)
    {
        const long long validFlags = static_cast<long long>(row.getValidFlags());
        int index = next("validFlag");
        if (incident_.succeeded() && sqlite3_bind_int64(kept_.statement, index, validFlags) != SQLITE_OK)
            SqliteAssistant::bindInt64ValueToField("validFlag", kept_.statement, index, false, false, validFlags,
                                                   incident_);
        index = next("obtainWay");
        if (incident_.succeeded() && sqlite3_bind_int(kept_.statement, index, row.getObtainWay()) != SQLITE_OK)
            SqliteAssistant::bindIntValueToField("obtainWay", kept_.statement, index, false, false,
                                                 row.getObtainWay(), incident_);
        return *this;
    }

private:
    // A parameter of a multi-row statement carries its row's number after
    // the column's name.
    int next(const char *name)
    {
        assert(position_ < kept_.names.size() && kept_.names[position_].rfind(name, 0) == 0);
        (void)name;
        return kept_.indexes[position_++];
    }

    int bindNull(int index) { return sqlite3_bind_null(kept_.statement, index); }

    size_t position_ = 0;
    KeptStatement &kept_;
    Incident &incident_;
};

template <size_t Count>
void executeAll(void *db, const char *const (&statements)[Count], Incident &incident)
{
    for (const char *statement : statements) {
        SqliteAssistant::executeSql(db, statement, incident);
        if (!incident.succeeded())
            return;
    }
}

bool anyChatLink(void *db, Incident &incident)
{
    bool found = false;
    SqliteAssistant::forEachRow(
        db, ANY_CHAT_LINK,
        [&found](const baseapi::StatementRow &) {
            found = true;
            return false;
        },
        incident);
    return found;
}

// Runs insertions in one transaction; rows inserted before a failure stay
// committed.
template <class Insertions>
void inTransaction(void *db, Insertions insertions)
{
    Incident ignored;
    SqliteAssistant::executeSql(db, "BEGIN TRANSACTION;", ignored);
    insertions();
    SqliteAssistant::executeSql(db, "END TRANSACTION;", ignored);
}

// Runs sql once for each item, bound by bind(statement, item); stops at the
// first failure, which it reports.
template <class Items, class Bind>
void runForEach(void *db, const char *sql, const Items &items, Bind bind, Incident &incident)
{
    sqlite3 *connection = static_cast<sqlite3 *>(db);
    sqlite3_stmt *prepared = nullptr;
    int rc = sqlite3_prepare_v2(connection, sql, -1, &prepared, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, sqlite3_finalize);
    for (auto item = items.begin(); rc == SQLITE_OK && item != items.end(); ++item) {
        bind(prepared, *item);
        rc = sqlite3_step(prepared);
        rc = rc == SQLITE_DONE ? sqlite3_reset(prepared) : rc;
    }
    if (rc != SQLITE_OK)
        incident.set(Incident::FAIL_GENERAL, std::string(sqlite3_errmsg(connection)) + "[" + sql + "]", SOURCE,
                     "postProcess", __LINE__);
}

// Writes the counts of the messages into the handle table.
void setCounts(void *db, Incident &incident)
{
    if (!inserted.kept(db))
        return SqliteAssistant::executeSql(db, COUNT_MESSAGES, incident);
    using Handle = std::pair<const long long, InsertedMessages::Counts>;
    runForEach(
        db, SET_COUNTS, inserted.byHandle(),
        [](sqlite3_stmt *update, const Handle &handle) {
            sqlite3_bind_int64(update, 1, handle.second.messages);
            sqlite3_bind_int64(update, 2, handle.second.carved);
            sqlite3_bind_int64(update, 3, handle.first);
        },
        incident);
}

void deleteDuplicates(void *db, Incident &incident)
{
    if (!inserted.kept(db))
        return executeAll(db, DUPLICATES, incident);
    SqliteAssistant::executeSql(db, SHARED_DATES, incident);
    if (!incident.succeeded())
        return;
    inTransaction(db, [&] {
        runForEach(
            db, INSERT_SHARED_DATE, inserted.takeSharedDates(),
            [](sqlite3_stmt *insert, long long date) { sqlite3_bind_int64(insert, 1, date); }, incident);
    });
    if (incident.succeeded())
        executeAll(db, DUPLICATES_OF_SHARED_DATES, incident);
}

// Inserts rows from first on, giving each its new row id, up to the first
// failure.
template <class Row, class Insert, class SetId>
void insertEach(void *db, std::vector<std::shared_ptr<Row>> &rows, size_t first, Insert insert,
                SetId setId, Incident &incident)
{
    incident.reset();
    for (size_t i = first; i < rows.size(); ++i) {
        long long id = insert(db, *rows[i], incident);
        if (!incident.succeeded())
            break;
        ((*rows[i]).*setId)(id);
    }
}

void bindMessage(Binder &binder, const SmsMessage &message)
{
    using Dao = SmsTargetDbDao;
    binder.entity(message)
        .int32("pageNumber", message.hasPageNumber(), static_cast<int>(message.getPageNumber()))
        .int32("pageOffset", message.hasPageOffset(), static_cast<int>(message.getPageOffset()))
        .int64("srcSmsId", message.hasRowId(), message.getRowId())
        .int64("handleId", message.hasHandleId(), message.getHandleId())
        .text("content", message.hasText(), message.getText())
        .text("service", message.hasService(), message.getService())
        .int64("date", message.hasDate(), Dao::toSeconds(message.getDate()))
        .int64("dateRead", message.hasDateRead(), Dao::toSeconds(message.getDateRead()))
        .int32("isDeliverd", message.hasIsDelivered(), message.getIsDelivered())
        .int32("isFromMe", message.hasIsFromMe(), message.getIsFromMe())
        .int32("isRead", message.hasIsRead(), message.getIsRead())
        .int32("isSent", message.hasIsSent(), message.getIsSent());
}

// Inserts whole runs of MESSAGES_PER_INSERT messages, each with one
// statement, and gives each message its row id (AUTOINCREMENT numbers the
// rows of one statement one after another). Stops at a run that fails,
// which leaves nothing of it behind; returns the number of messages in.
size_t insertMessageRuns(void *db, std::vector<std::shared_ptr<SmsMessage>> &messages)
{
    size_t done = 0;
    for (; messages.size() - done >= MESSAGES_PER_INSERT; done += MESSAGES_PER_INSERT) {
        Incident incident;
        if (!messageChunk.prepare(db, incident))
            return done;
        Binder binder(messageChunk, incident);
        for (size_t i = done; i < done + MESSAGES_PER_INSERT; ++i)
            bindMessage(binder, *messages[i]);
        long long last = incident.succeeded() ? messageChunk.step(incident) : 0;
        if (!incident.succeeded()) {
            sqlite3_clear_bindings(messageChunk.statement);
            return done;
        }
        for (size_t i = 0; i < MESSAGES_PER_INSERT; ++i) {
            messages[done + i]->setRcSmsId(last - static_cast<long long>(MESSAGES_PER_INSERT - 1 - i));
            inserted.add(db, *messages[done + i]);
        }
    }
    return done;
}
} // namespace

long long SmsTargetDbDao::toSeconds(long long date)
{
    const long long NANOSECONDS_FROM = 100000000000LL;
    return date >= NANOSECONDS_FROM || date <= -NANOSECONDS_FROM ? date / 1000000000LL : date;
}

void SmsTargetDbDao::initialize(void *db, Incident &incident)
{
    std::lock_guard<std::mutex> guard(lock);
    inserted.start(db);
    executeAll(db, INITIALIZE, incident);
}

void SmsTargetDbDao::insertSmsHandles(void *db, std::vector<std::shared_ptr<SmsHandle>> &handles,
                                      Incident &incident)
{
    std::lock_guard<std::mutex> guard(lock);
    inTransaction(db, [&] {
        insertEach(db, handles, 0, _insertSmsHandle, &SmsHandle::setRcHandleId, incident);
    });
}

void SmsTargetDbDao::insertSmsMessages(void *db, std::vector<std::shared_ptr<SmsMessage>> &messages,
                                       Incident &incident)
{
    std::lock_guard<std::mutex> guard(lock);
    // After a failed run its rows go in one by one, so that a failure
    // leaves in what came before it, as ever.
    inTransaction(db, [&] {
        size_t done = insertMessageRuns(db, messages);
        insertEach(db, messages, done, _insertSmsMessage, &SmsMessage::setRcSmsId, incident);
    });
}

long long SmsTargetDbDao::insertSmsMessage(void *db, const SmsMessage &message, Incident &incident)
{
    std::lock_guard<std::mutex> guard(lock);
    return _insertSmsMessage(db, message, incident);
}

void SmsTargetDbDao::postProcess(void *db, Incident &incident)
{
    std::lock_guard<std::mutex> guard(lock);
    executeAll(db, INDEXES, incident);
    if (incident.succeeded())
        setCounts(db, incident);
    if (incident.succeeded())
        deleteDuplicates(db, incident);
    if (incident.succeeded())
        executeAll(db, CHAT_TABLES, incident);
    if (incident.succeeded() && anyChatLink(db, incident))
        executeAll(db, CHAT_LINKS, incident);
    if (incident.succeeded())
        executeAll(db, FINISH, incident);
}

void SmsTargetDbDao::releaseStatements(void *db)
{
    std::lock_guard<std::mutex> guard(lock);
    inserted.stop(db);
    for (KeptStatement *kept : {&handleInsert, &messageInsert, &messageChunk})
        if (kept->statement && kept->db == db)
            kept->release();
}

long long SmsTargetDbDao::_insertSmsHandle(void *db, const SmsHandle &handle, Incident &incident)
{
    incident.reset();
    if (!handleInsert.prepare(db, incident))
        return 0;
    Binder(handleInsert, incident)
        .entity(handle)
        .int32("pageNumber", handle.hasPageNumber(), static_cast<int>(handle.getPageNumber()))
        .int32("pageOffset", handle.hasPageOffset(), static_cast<int>(handle.getPageOffset()))
        .int64("handleId", handle.hasHandleId(), handle.getHandleId())
        .text("country", handle.hasCountry(), handle.getCountry())
        .text("service", handle.hasService(), handle.getService())
        .text("id", handle.hasId(), handle.getId());
    return incident.succeeded() ? handleInsert.step(incident) : 0;
}

long long SmsTargetDbDao::_insertSmsMessage(void *db, const SmsMessage &message, Incident &incident)
{
    incident.reset();
    if (!messageInsert.prepare(db, incident))
        return 0;
    Binder binder(messageInsert, incident);
    bindMessage(binder, message);
    const long long id = incident.succeeded() ? messageInsert.step(incident) : 0;
    if (incident.succeeded())
        inserted.add(db, message);
    return id;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
