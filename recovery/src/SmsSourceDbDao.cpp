#include "SmsSourceDbDao.h"

#include "SmsTranslator.h"
#include "SqliteAssistant.h"

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::ResultSet;
using baseapi::SqliteAssistant;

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
    incident.reset();
    ResultSet result;
    SqliteAssistant::query(db, 0,
                           "SELECT rowId, handle_id, text, service, date, date_read, is_delivered, "
                           "is_from_me, is_read, is_sent FROM Message;",
                           result, incident);
    if (!incident.succeeded())
        return {};
    return SmsTranslator::translateResultSetToSmsMessages(result, incident);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
