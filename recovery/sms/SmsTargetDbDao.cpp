#include "sms/SmsTargetDbDao.h"

#include "sms/SmsInsertedMessages.h"
#include "sms/SmsKeptInserts.h"
#include "sms/SmsTargetPostProcess.h"
#include "sms/SmsTargetSql.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

using common::Incident;

namespace {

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

const char *const DELETE_MESSAGE = "DELETE FROM ISMS_Message WHERE rcSmsId = ? RETURNING handleId, obtainWay;";

// The lock of every operation, and of the INSERT statements kept between
// calls.
std::mutex lock;

// What went into the database initialized last.
InsertedMessages inserted;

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

// Inserts whole runs of messages, each with one statement, and gives each
// message its row id. Stops at a run that fails, which leaves nothing of it
// behind; returns the number of messages in.
size_t insertMessageRuns(void *db, std::vector<std::shared_ptr<SmsMessage>> &messages)
{
    const size_t run = SmsKeptInserts::MESSAGES_PER_INSERT;
    size_t done = 0;
    for (; messages.size() - done >= run; done += run) {
        Incident incident;
        const long long last = SmsKeptInserts::insertMessageRun(db, messages, done, incident);
        if (!incident.succeeded())
            return done;
        for (size_t i = 0; i < run; ++i) {
            messages[done + i]->setRcSmsId(last - static_cast<long long>(run - 1 - i));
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
        insertEach(db, handles, 0, SmsKeptInserts::insertHandle, &SmsHandle::setRcHandleId, incident);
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

void SmsTargetDbDao::deleteSmsMessages(void *db, const std::vector<long long> &rcSmsIds, Incident &incident)
{
    enum Deleted { HANDLE_ID, OBTAIN_WAY };
    std::lock_guard<std::mutex> guard(lock);
    sqlite3 *connection = static_cast<sqlite3 *>(db);
    sqlite3_stmt *prepared = nullptr;
    int rc = sqlite3_prepare_v2(connection, DELETE_MESSAGE, -1, &prepared, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, sqlite3_finalize);
    // The failure's text is taken before the transaction ends, which
    // resets it.
    std::string failure;
    inTransaction(db, [&] {
        for (auto id = rcSmsIds.begin(); rc == SQLITE_OK && id != rcSmsIds.end(); ++id) {
            sqlite3_bind_int64(prepared, 1, *id);
            while ((rc = sqlite3_step(prepared)) == SQLITE_ROW) {
                inserted.forget(db, sqlite3_column_type(prepared, HANDLE_ID) != SQLITE_NULL,
                                sqlite3_column_int64(prepared, HANDLE_ID),
                                sqlite3_column_int(prepared, OBTAIN_WAY) == Entity::OBTAIN_WAY_SEEKED);
            }
            rc = rc == SQLITE_DONE ? sqlite3_reset(prepared) : rc;
        }
        if (rc != SQLITE_OK)
            failure = sqlite3_errmsg(connection);
    });
    if (rc != SQLITE_OK)
        incident.set(Incident::FAIL_GENERAL, "deleteSmsMessages: " + failure, TARGET_DB_SOURCE,
                     "deleteSmsMessages", __LINE__);
}

void SmsTargetDbDao::postProcess(void *db, Incident &incident)
{
    std::lock_guard<std::mutex> guard(lock);
    SmsTargetPostProcess::run(db, inserted, incident);
}

void SmsTargetDbDao::releaseStatements(void *db)
{
    std::lock_guard<std::mutex> guard(lock);
    inserted.stop(db);
    SmsKeptInserts::release(db);
}

long long SmsTargetDbDao::_insertSmsMessage(void *db, const SmsMessage &message, Incident &incident)
{
    const long long id = SmsKeptInserts::insertMessage(db, message, incident);
    if (incident.succeeded())
        inserted.add(db, message);
    return id;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
