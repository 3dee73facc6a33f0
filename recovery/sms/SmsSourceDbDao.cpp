#include "sms/SmsSourceDbDao.h"

#include "sms/SmsTranslator.h"
#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::ResultSet;
using baseapi::SqliteAssistant;

namespace {

const char *const SOURCE = "src/SmsSourceDbDao";

const char *const MESSAGE_SELECT = "SELECT rowId, handle_id, text, service, date, date_read, "
                                   "is_delivered, is_from_me, is_read, is_sent FROM Message;";

const char *const MESSAGE_DATES_SELECT = "SELECT date, date_read FROM Message;";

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
    incident.reset();
    ResultSet result;
    SqliteAssistant::query(db, 0, MESSAGE_SELECT, result, incident);
    if (!incident.succeeded())
        return {};
    return SmsTranslator::translateResultSetToSmsMessages(result, incident);
}

void SmsSourceDbDao::selectSmsMessagesInBatches(void *db, unsigned batchRows,
                                                const MessageBatchTaker &take,
                                                common::Incident &incident)
{
    incident.reset();
    sqlite3_stmt *prepared = nullptr;
    int rc = sqlite3_prepare_v2(static_cast<sqlite3 *>(db), MESSAGE_SELECT, -1, &prepared, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        incident.set(common::Incident::FAIL_GENERAL,
                     std::string("Prepare statement[") + MESSAGE_SELECT +
                         "]: " + sqlite3_errmsg(static_cast<sqlite3 *>(db)),
                     SOURCE, "selectSmsMessagesInBatches", __LINE__);
        return;
    }
    bool done = false;
    while (!done) {
        auto batch = SmsTranslator::translateStatementToSmsMessages(statement.get(), batchRows, done,
                                                                    incident);
        if (!incident.succeeded() || (!batch.empty() && !take(batch)))
            break;
    }
}

std::vector<std::pair<long long, long long>> SmsSourceDbDao::selectSmsMessageDates(void *db,
                                                                                  common::Incident &incident)
{
    std::vector<std::pair<long long, long long>> dates;
    SqliteAssistant::forEachRow(
        db, MESSAGE_DATES_SELECT,
        [&dates](const baseapi::StatementRow &row) {
            dates.emplace_back(row.integer(0), row.integer(1));
            return true;
        },
        incident);
    std::sort(dates.begin(), dates.end());
    return dates;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
