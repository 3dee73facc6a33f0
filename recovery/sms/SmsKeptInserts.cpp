#include "sms/SmsKeptInserts.h"

#include "sms/SmsTargetDbDao.h"
#include "sms/SmsTargetSql.h"
#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <cassert>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::SqliteAssistant;
using common::Incident;

namespace {

const char *const HANDLE_INSERT =
    "INSERT INTO ISMS_Handle (validFlag, obtainWay, pageNumber, pageOffset, handleId, country, "
    "service, id) VALUES (@validFlag, @obtainWay, @pageNumber, @pageOffset, @handleId, @country, "
    "@service, @id);";

const char *const MESSAGE_INSERT =
    "INSERT INTO ISMS_Message (validFlag, obtainWay, pageNumber, pageOffset, srcSmsId, handleId, "
    "content, service, \"date\", dateRead, isDeliverd, isFromMe, isRead, isSent) VALUES "
    "(@validFlag, @obtainWay, @pageNumber, @pageOffset, @srcSmsId, @handleId, @content, @service, "
    "@date, @dateRead, @isDeliverd, @isFromMe, @isRead, @isSent);";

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
        incident.set(Incident::FAIL_GENERAL, std::string(call) + sqlite3_errstr(rc), TARGET_DB_SOURCE,
                     function, line);
    }
};

const std::vector<std::string> MESSAGE_COLUMNS{
    "validFlag", "obtainWay", "pageNumber", "pageOffset", "srcSmsId", "handleId", "content",
    "service",   "date",      "dateRead",   "isDeliverd", "isFromMe", "isRead",   "isSent"};

// The message INSERT for a run of messages, and its parameters: each
// column's name followed by "_" and the row's number.
std::string messageChunkInsert()
{
    std::string sql = MESSAGE_INSERT;
    sql = sql.substr(0, sql.find(" VALUES ") + 8);
    for (size_t row = 0; row < SmsKeptInserts::MESSAGES_PER_INSERT; ++row) {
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
    for (size_t row = 0; row < SmsKeptInserts::MESSAGES_PER_INSERT; ++row)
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

} // namespace

long long SmsKeptInserts::insertHandle(void *db, const SmsHandle &handle, Incident &incident)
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

long long SmsKeptInserts::insertMessage(void *db, const SmsMessage &message, Incident &incident)
{
    incident.reset();
    if (!messageInsert.prepare(db, incident))
        return 0;
    Binder binder(messageInsert, incident);
    bindMessage(binder, message);
    return incident.succeeded() ? messageInsert.step(incident) : 0;
}

long long SmsKeptInserts::insertMessageRun(void *db, const std::vector<std::shared_ptr<SmsMessage>> &messages,
                                           size_t first, Incident &incident)
{
    assert(first <= messages.size() && messages.size() - first >= MESSAGES_PER_INSERT);
    if (!messageChunk.prepare(db, incident))
        return 0;
    Binder binder(messageChunk, incident);
    for (size_t i = first; i < first + MESSAGES_PER_INSERT; ++i)
        bindMessage(binder, *messages[i]);
    long long last = incident.succeeded() ? messageChunk.step(incident) : 0;
    if (!incident.succeeded())
        sqlite3_clear_bindings(messageChunk.statement);
    return last;
}

void SmsKeptInserts::release(void *db)
{
    for (KeptStatement *kept : {&handleInsert, &messageInsert, &messageChunk})
        if (kept->statement && kept->db == db)
            kept->release();
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
