#include "sms/SmsTranslator.h"

#include "common/StringFacility.h"
#include "sqlite/StatementRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <variant>

namespace quelt {
namespace sqlite {
namespace isms {

namespace {

const char *const SOURCE = "src/SmsTranslator";
// The names each translator's failures are reported under: those the
// readers of report logs know them by, whatever the functions are called.
const char *const HANDLES_REPORTED_AS = "translateResultSetToSmsHandles";
const char *const MESSAGES_REPORTED_AS = "translateResultSetToSmsMessages";
// The rowid's name among the live queries' columns, upper-cased.
const char *const ROWID_NAME = "ROWID";

template <class Row>
using Setter = std::variant<void (Row::*)(const std::string &), void (Row::*)(long long),
                            void (Row::*)(int)>;

// One column of a live query: its name, the valid bit of its field, the
// setter (a text setter expects TEXT, the others INTEGER) and the line that
// reports a cell of another class.
template <class Row>
struct LiveColumn {
    const char *name;
    unsigned bit;
    Setter<Row> setter;
    uint32_t line;
};

const LiveColumn<SmsHandle> HANDLE_COLUMNS[] = {
    {"rowId", 1, &SmsHandle::setHandleId, 43},
    {"id", 2, &SmsHandle::setId, 59},
    {"country", 3, &SmsHandle::setCountry, 76},
    {"service", 4, &SmsHandle::setService, 92},
    {"uncanonicalized_id", 5, &SmsHandle::setUncanonicalizedId, 108},
};

const LiveColumn<SmsMessage> MESSAGE_COLUMNS[] = {
    {"rowId", 0, &SmsMessage::setRowId, 137},
    {"handle_id", 5, &SmsMessage::setHandleId, 153},
    {"text", 2, &SmsMessage::setText, 169},
    {"service", 11, &SmsMessage::setService, 185},
    {"date", 15, &SmsMessage::setDate, 201},
    {"date_read", 16, &SmsMessage::setDateRead, 217},
    {"is_delivered", 18, &SmsMessage::setIsDelivered, 233},
    {"is_from_me", 21, &SmsMessage::setIsFromMe, 249},
    {"is_read", 26, &SmsMessage::setIsRead, 265},
    {"is_sent", 28, &SmsMessage::setIsSent, 281},
};

// The column of a result that is its table's rowid: SQLite names it after
// the table's integer key, whose name a damaged declaration may have
// changed; -1 where none is.
int rowidColumn(sqlite3_stmt *statement)
{
    sqlite3 *db = sqlite3_db_handle(statement);
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const char *table = sqlite3_column_table_name(statement, c);
        const char *origin = sqlite3_column_origin_name(statement, c);
        const char *type = nullptr;
        int primaryKey = 0;
        if (table && origin
            && sqlite3_table_column_metadata(db, sqlite3_column_database_name(statement, c), table, origin, &type,
                                             nullptr, nullptr, &primaryKey, nullptr)
                == SQLITE_OK
            && primaryKey != 0 && type && common::StringFacility::caseInsensitiveCompare(type, "INTEGER"))
            return c;
    }
    return -1;
}

// The position of each column among the result's names, in the order of
// columns (the rowid, by name or as the table's integer key); fails on the
// first column the result lacks.
template <class Row, size_t N>
bool findEveryColumn(sqlite3_stmt *statement, std::vector<std::string> names, const LiveColumn<Row> (&columns)[N],
                     const char *function, std::vector<int> &positions, common::Incident &incident)
{
    for (auto &name : names)
        common::StringFacility::toUpper(name);
    for (const auto &column : columns) {
        std::string wanted = column.name;
        common::StringFacility::toUpper(wanted);
        auto found = std::find(names.begin(), names.end(), wanted);
        const int rowid = found == names.end() && wanted == ROWID_NAME ? rowidColumn(statement) : -1;
        if (rowid >= 0) {
            positions.push_back(rowid);
            continue;
        }
        if (found == names.end()) {
            incident.set(common::Incident::FAIL_GENERAL,
                         std::string("'") + column.name + "' column not exist!", SOURCE, function,
                         __LINE__);
            return false;
        }
        positions.push_back(static_cast<int>(found - names.begin()));
    }
    return true;
}

// Sets one field from its cell. A cell of another class than the field's
// is read as SQLite converts it, as every reader of the table through SQLite
// sees it; the first such cell is kept in mismatch.
template <class Row>
void assignCell(Row &row, const LiveColumn<Row> &column, const baseapi::StatementRow &cells, int position,
                const char *function, common::Incident &mismatch)
{
    if (cells.isNull(position)) {
        row.setNullValue(1ULL << column.bit);
        return;
    }
    const bool wantsText = std::holds_alternative<void (Row::*)(const std::string &)>(column.setter);
    if ((wantsText ? !cells.isText(position) : !cells.isInteger(position)) && mismatch.succeeded())
        mismatch.set(common::Incident::FAIL_GENERAL,
                     std::string("'") + column.name + "' type not " + (wantsText ? "TEXT!" : "INTEGER!"), SOURCE,
                     function, column.line);
    std::visit(
        [&](auto setter) {
            using Setter = decltype(setter);
            if constexpr (std::is_same<Setter, void (Row::*)(const std::string &)>::value)
                (row.*setter)(cells.text(position));
            else if constexpr (std::is_same<Setter, void (Row::*)(long long)>::value)
                (row.*setter)(cells.integer(position));
            else
                (row.*setter)(static_cast<int>(cells.integer(position)));
        },
        column.setter);
}

template <class Row, size_t N>
std::vector<std::shared_ptr<Row>> translate(sqlite3_stmt *statement, const LiveColumn<Row> (&columns)[N],
                                            unsigned maxRows, bool &done, common::Incident &mismatch,
                                            const char *function, common::Incident &incident)
{
    incident.reset();
    done = false;
    std::vector<std::shared_ptr<Row>> rows;
    std::vector<std::string> names;
    for (int c = 0; c < sqlite3_column_count(statement); ++c)
        names.push_back(sqlite3_column_name(statement, c) ? sqlite3_column_name(statement, c) : "");
    std::vector<int> positions;
    if (!findEveryColumn(statement, names, columns, function, positions, incident))
        return rows;
    const baseapi::StatementRow cells(statement);
    while (rows.size() < maxRows) {
        const int code = sqlite3_step(statement);
        if (code == SQLITE_DONE) {
            done = true;
            break;
        }
        if (code != SQLITE_ROW) {
            incident.set(common::Incident::FAIL_GENERAL, "Step return code[" + std::to_string(code) + "]!", SOURCE,
                         function, __LINE__);
            break;
        }
        auto row = std::make_shared<Row>(Entity::OBTAIN_WAY_QUERIED);
        for (size_t c = 0; c < N; ++c)
            assignCell(*row, columns[c], cells, positions[c], function, mismatch);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::vector<std::shared_ptr<SmsHandle>>
SmsTranslator::translateStatementToSmsHandles(void *statement, unsigned maxRows, bool &done,
                                              common::Incident &mismatch, common::Incident &incident)
{
    return translate(static_cast<sqlite3_stmt *>(statement), HANDLE_COLUMNS, maxRows, done, mismatch,
                     HANDLES_REPORTED_AS, incident);
}

std::vector<std::shared_ptr<SmsMessage>>
SmsTranslator::translateStatementToSmsMessages(void *statement, unsigned maxRows, bool &done,
                                               common::Incident &mismatch, common::Incident &incident)
{
    return translate(static_cast<sqlite3_stmt *>(statement), MESSAGE_COLUMNS, maxRows, done, mismatch,
                     MESSAGES_REPORTED_AS, incident);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
