#include "sms/SmsSourceDbDao.h"

#include "carve/Entity.h"
#include "common/StringFacility.h"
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

// The live reads: the translators find the rowid as the table's integer
// key where a damaged declaration renamed it.
const char *const MESSAGE_SELECT = "SELECT rowId, handle_id, text, service, date, date_read, is_delivered, "
                                   "is_from_me, is_read, is_sent FROM Message;";

// Whether a row holds a message, as holdsMessage tells it of a row read
// whole; the ROWID alone tells it of nearly every row. The columns after it
// are those the live read reads, unused: a damaged record fails a read at
// the first of its columns that the read reads, so this read fails at the
// row where the live read fails.
const char *const MESSAGE_DATES_SELECT =
    "SELECT ROWID, date, date_read, CASE WHEN ROWID <> 0 THEN 1 ELSE coalesce(text, service, date, date_read, "
    "nullif(handle_id, 0), nullif(is_delivered, 0), nullif(is_from_me, 0), nullif(is_read, 0), "
    "nullif(is_sent, 0)) IS NOT NULL END, handle_id, text, service, is_delivered, is_from_me, is_read, is_sent "
    "FROM Message;";
enum DatesColumn { DATES_ROWID, DATES_DATE, DATES_DATE_READ, DATES_HOLDS_MESSAGE };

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
    // A schema that SQLite finds malformed cuts the read short before its
    // first row: the table's rows are read from its pages all the same.
    underWay = rc == SQLITE_CORRUPT;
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

// A name in an SQL text, between quote characters, those inside it doubled.
std::string quoted(const std::string &name, char quote)
{
    std::string text(1, quote);
    for (char c : name)
        text += c == quote ? std::string(2, c) : std::string(1, c);
    return text + quote;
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

SmsSourceDbDao::MessageDates SmsSourceDbDao::selectSmsMessageDates(void *db, common::Incident &incident)
{
    MessageDates read;
    SqliteAssistant::forEachRow(
        db, MESSAGE_DATES_SELECT,
        [&read](const baseapi::StatementRow &row) {
            read.rows.add(row.integer(DATES_ROWID), row.integer(DATES_HOLDS_MESSAGE) != 0);
            read.dates.emplace_back(carvedDate(row, DATES_DATE), carvedDate(row, DATES_DATE_READ));
            return true;
        },
        incident);
    return read;
}

bool SmsSourceDbDao::readIndexedRows(void *db, const std::string &table, const std::vector<std::string> &columns,
                                     const std::function<bool(const baseapi::StatementRow &)> &take,
                                     std::string &index, common::Incident &incident)
{
    std::vector<std::string> indexes;
    SqliteAssistant::forEachRow(
        db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = " + quoted(table, '\'') +
                " COLLATE NOCASE ORDER BY name",
        [&indexes](const baseapi::StatementRow &row) {
            indexes.push_back(row.text(0));
            return true;
        },
        incident);
    index.clear();
    for (const std::string &name : indexes) {
        std::vector<std::string> held;
        common::Incident unread;
        SqliteAssistant::forEachRow(
            db, "SELECT name FROM pragma_index_info(" + quoted(name, '\'') + ")",
            [&held](const baseapi::StatementRow &row) {
                held.push_back(row.text(0));
                return true;
            },
            unread);
        if (std::all_of(columns.begin(), columns.end(), [&held](const std::string &column) {
                return std::any_of(held.begin(), held.end(), [&column](const std::string &name) {
                    return common::StringFacility::caseInsensitiveCompare(name, column);
                });
            })) {
            index = name;
            break;
        }
    }
    if (index.empty())
        return false;
    std::string sql = "SELECT rowid";
    for (const std::string &column : columns)
        sql += ", " + quoted(column, '"');
    sql += " FROM " + quoted(table, '"') + " INDEXED BY " + quoted(index, '"');
    SqliteAssistant::forEachRow(db, sql, take, incident);
    return true;
}

std::vector<std::shared_ptr<SmsHandle>> SmsSourceDbDao::selectIndexedSmsHandles(
    void *db, const std::unordered_set<long long> &rowids, std::string &index)
{
    enum Column { ROWID, ID, SERVICE };
    std::vector<std::shared_ptr<SmsHandle>> handles;
    std::unordered_set<long long> taken;
    common::Incident cutShort;
    readIndexedRows(
        db, "handle", {"id", "service"},
        [&](const baseapi::StatementRow &row) {
            const long long rowid = row.integer(ROWID);
            if (rowids.count(rowid) == 1 && row.isText(ID) && row.isText(SERVICE) && taken.insert(rowid).second) {
                auto handle = std::make_shared<SmsHandle>(Entity::OBTAIN_WAY_QUERIED);
                handle->setHandleId(rowid);
                handle->setId(row.text(ID));
                handle->setService(row.text(SERVICE));
                handles.push_back(handle);
            }
            return true;
        },
        index, cutShort);
    return handles;
}

bool SmsSourceDbDao::holdsMessage(const SmsMessage &m)
{
    return m.getRowId() != 0 || m.hasText() || m.hasService() || m.hasDate() || m.hasDateRead()
        || (m.hasHandleId() && m.getHandleId() != 0) || (m.hasIsDelivered() && m.getIsDelivered() != 0)
        || (m.hasIsFromMe() && m.getIsFromMe() != 0) || (m.hasIsRead() && m.getIsRead() != 0)
        || (m.hasIsSent() && m.getIsSent() != 0);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
