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

const char *const HANDLE_SELECT = "SELECT * FROM Handle;";

// Runs a live query into result; true when it got under way: query names
// the columns once the statement is prepared, and a failure after that
// leaves the rows read before it.
bool queryUnderWay(void *db, const char *sql, ResultSet &result, common::Incident &incident)
{
    SqliteAssistant::query(db, 0, sql, result, incident);
    return result.getColsNum() > 0;
}

// The rows of a live query's result up to the first that does not
// translate, with the failure that ended them: the translation's, which
// comes at an earlier row, else the query's.
template <class Translate>
auto translateRowsRead(const ResultSet &result, Translate translate, common::Incident &incident)
{
    common::Incident translation;
    auto rows = translate(result, translation);
    if (!translation.succeeded())
        incident = translation;
    return rows;
}

} // namespace

std::vector<std::shared_ptr<SmsHandle>> SmsSourceDbDao::selectSmsHandles(void *db, bool &underWay,
                                                                         common::Incident &incident)
{
    incident.reset();
    ResultSet result;
    underWay = queryUnderWay(db, HANDLE_SELECT, result, incident);
    return translateRowsRead(result, SmsTranslator::translateResultSetToSmsHandles, incident);
}

std::vector<std::shared_ptr<SmsMessage>> SmsSourceDbDao::selectSmsMessages(void *db, bool &underWay,
                                                                           common::Incident &incident)
{
    incident.reset();
    ResultSet result;
    underWay = queryUnderWay(db, MESSAGE_SELECT, result, incident);
    return translateRowsRead(result, SmsTranslator::translateResultSetToSmsMessages, incident);
}

void SmsSourceDbDao::selectSmsMessagesInBatches(void *db, unsigned batchRows,
                                                const MessageBatchTaker &take, bool &underWay,
                                                common::Incident &incident)
{
    incident.reset();
    underWay = false;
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
    underWay = true;
    bool done = false;
    while (!done && incident.succeeded()) {
        auto batch = SmsTranslator::translateStatementToSmsMessages(statement.get(), batchRows, done,
                                                                    incident);
        if (!batch.empty() && !take(batch))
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
