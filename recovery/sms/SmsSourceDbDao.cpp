#include "sms/SmsSourceDbDao.h"

#include "sms/SmsTranslator.h"
#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::SqliteAssistant;

namespace {

const char *const SOURCE = "src/SmsSourceDbDao";

// The rows of the message table that are messages; the live read and the
// copy check's keys take only these. A leaf whose cell pointers were zeroed
// reads, in SQLite, as rows of ROWID 0 whose record holds no value: each
// column gives NULL, or its declared default (0 for the handle and the
// flags), and no error. A phone numbers its messages from 1, and such a row
// has nothing to show.
const std::string MESSAGE_ROWS =
    " FROM Message WHERE ROWID <> 0 OR coalesce(text, service, date, date_read, nullif(handle_id, 0), "
    "nullif(is_delivered, 0), nullif(is_from_me, 0), nullif(is_read, 0), nullif(is_sent, 0)) IS NOT NULL;";

const std::string MESSAGE_SELECT = "SELECT rowId, handle_id, text, service, date, date_read, is_delivered, "
                                   "is_from_me, is_read, is_sent" + MESSAGE_ROWS;

const std::string MESSAGE_DATES_SELECT = "SELECT date, date_read" + MESSAGE_ROWS;

const char *const HANDLE_SELECT = "SELECT * FROM Handle;";

template <class Row>
using Rows = std::vector<std::shared_ptr<Row>>;

template <class Row>
using Translate = Rows<Row> (*)(void *, unsigned, bool &, common::Incident &, common::Incident &);

// Runs a live query and hands its rows over in batches, as
// selectSmsMessagesInBatches does.
template <class Row>
void readInBatches(void *db, const std::string &sql, Translate<Row> translate, unsigned batchRows,
                   const std::function<bool(Rows<Row> &)> &take, bool &underWay, common::Incident &incident)
{
    incident.reset();
    underWay = false;
    sqlite3_stmt *prepared = nullptr;
    int rc = sqlite3_prepare_v2(static_cast<sqlite3 *>(db), sql.c_str(), -1, &prepared, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(prepared, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        incident.set(common::Incident::FAIL_GENERAL,
                     "Prepare statement[" + sql + "]: " + sqlite3_errmsg(static_cast<sqlite3 *>(db)), SOURCE,
                     "readInBatches", __LINE__);
        return;
    }
    underWay = true;
    common::Incident mismatch;
    bool done = false;
    while (!done && incident.succeeded()) {
        auto batch = translate(statement.get(), batchRows, done, mismatch, incident);
        if (!batch.empty() && !take(batch))
            break;
    }
    // A read that ended early says so; one that read past a damaged cell
    // names the first.
    if (incident.succeeded())
        incident = mismatch;
}

// Every row of a live query at once.
template <class Row>
Rows<Row> readAll(void *db, const std::string &sql, Translate<Row> translate, bool &underWay,
                  common::Incident &incident)
{
    Rows<Row> rows;
    readInBatches<Row>(
        db, sql, translate, std::numeric_limits<unsigned>::max(),
        [&rows](Rows<Row> &batch) {
            rows.insert(rows.end(), batch.begin(), batch.end());
            return true;
        },
        underWay, incident);
    return rows;
}

// A date as the carver reads it from a record: a cell that holds no
// integer counts as 0.
long long carvedDate(const baseapi::StatementRow &row, int column)
{
    return row.isInteger(column) ? row.integer(column) : 0;
}

} // namespace

std::vector<std::shared_ptr<SmsHandle>> SmsSourceDbDao::selectSmsHandles(void *db, bool &underWay,
                                                                         common::Incident &incident)
{
    return readAll<SmsHandle>(db, HANDLE_SELECT, SmsTranslator::translateStatementToSmsHandles, underWay,
                              incident);
}

std::vector<std::shared_ptr<SmsMessage>> SmsSourceDbDao::selectSmsMessages(void *db, bool &underWay,
                                                                           common::Incident &incident)
{
    return readAll<SmsMessage>(db, MESSAGE_SELECT, SmsTranslator::translateStatementToSmsMessages, underWay,
                               incident);
}

void SmsSourceDbDao::selectSmsMessagesInBatches(void *db, unsigned batchRows,
                                                const MessageBatchTaker &take, bool &underWay,
                                                common::Incident &incident)
{
    readInBatches<SmsMessage>(db, MESSAGE_SELECT, SmsTranslator::translateStatementToSmsMessages, batchRows,
                              take, underWay, incident);
}

std::vector<std::pair<long long, long long>> SmsSourceDbDao::selectSmsMessageDates(void *db,
                                                                                  common::Incident &incident)
{
    std::vector<std::pair<long long, long long>> dates;
    SqliteAssistant::forEachRow(
        db, MESSAGE_DATES_SELECT,
        [&dates](const baseapi::StatementRow &row) {
            dates.emplace_back(carvedDate(row, 0), carvedDate(row, 1));
            return true;
        },
        incident);
    std::sort(dates.begin(), dates.end());
    return dates;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
