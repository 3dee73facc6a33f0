#include "sms/SmsTargetPostProcess.h"

#include "sms/SmsTargetSql.h"
#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::SqliteAssistant;
using common::Incident;

namespace {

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

// A carved row of a live row's ROWID and content is an older version of that
// row whose other values read otherwise (a damaged header): no deleted
// message. ROWIDs are never given twice.
const char *const COPIES_OF_LIVE_ROWS[] = {
    "CREATE TEMP TABLE ISMS_LiveRow AS SELECT srcSmsId AS s, content AS c FROM ISMS_Message WHERE obtainWay = 1 "
    "AND srcSmsId IS NOT NULL;",
    "CREATE INDEX temp.LiveRow_Index ON ISMS_LiveRow (s);",
    "DELETE FROM ISMS_Message WHERE obtainWay <> 1 AND srcSmsId IS NOT NULL AND EXISTS (SELECT 1 FROM "
    "temp.ISMS_LiveRow L WHERE L.s = ISMS_Message.srcSmsId AND L.c IS ISMS_Message.content);",
    "DROP TABLE temp.ISMS_LiveRow;",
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
        incident.set(Incident::FAIL_GENERAL, std::string(sqlite3_errmsg(connection)) + "[" + sql + "]",
                     TARGET_DB_SOURCE, "postProcess", __LINE__);
}

// Writes the counts of the messages into the handle table.
void setCounts(void *db, const InsertedMessages &inserted, Incident &incident)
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

void deleteDuplicates(void *db, InsertedMessages &inserted, Incident &incident)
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

} // namespace

void SmsTargetPostProcess::run(void *db, InsertedMessages &inserted, Incident &incident)
{
    executeAll(db, INDEXES, incident);
    if (incident.succeeded())
        setCounts(db, inserted, incident);
    if (incident.succeeded())
        executeAll(db, COPIES_OF_LIVE_ROWS, incident);
    if (incident.succeeded())
        deleteDuplicates(db, inserted, incident);
    if (incident.succeeded())
        executeAll(db, CHAT_TABLES, incident);
    if (incident.succeeded() && anyChatLink(db, incident))
        executeAll(db, CHAT_LINKS, incident);
    if (incident.succeeded())
        executeAll(db, FINISH, incident);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
