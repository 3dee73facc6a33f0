#include "SmsSourceDbDao.h"

#include "SmsTranslator.h"
#include "SqliteAssistant.h"

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::ResultSet;
using baseapi::SqliteAssistant;

namespace {

const std::string MESSAGE_SELECT = "SELECT rowId, handle_id, text, service, date, date_read, "
                                   "is_delivered, is_from_me, is_read, is_sent FROM Message";

std::vector<std::shared_ptr<SmsMessage>> queryMessages(void *db, const std::string &sql,
                                                       common::Incident &incident)
{
    incident.reset();
    ResultSet result;
    SqliteAssistant::query(db, 0, sql, result, incident);
    if (!incident.succeeded())
        return {};
    return SmsTranslator::translateResultSetToSmsMessages(result, incident);
}

} // namespace

std::vector<std::shared_ptr<SmsHandle>> SmsSourceDbDao::selectSmsHandles(void *db,
                                                                         common::Incident &incident)
{
    incident.reset();
    ResultSet result;
    SqliteAssistant::query(db, 0, "SELECT * FROM Handle;", result, incident);
    if (!incident.succeeded())
        return {};
    return SmsTranslator::translateResultSetToSmsHandles(result, incident);
}

std::vector<std::shared_ptr<SmsMessage>> SmsSourceDbDao::selectSmsMessages(void *db,
                                                                           common::Incident &incident)
{
    return queryMessages(db, MESSAGE_SELECT + ";", incident);
}

std::vector<std::shared_ptr<SmsMessage>> SmsSourceDbDao::selectSmsMessages(void *db,
                                                                           long long afterRowId,
                                                                           unsigned maxRows,
                                                                           common::Incident &incident)
{
    return queryMessages(db,
                         MESSAGE_SELECT + " WHERE rowId > " + std::to_string(afterRowId) +
                             " ORDER BY rowId LIMIT " + std::to_string(maxRows) + ";",
                         incident);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
