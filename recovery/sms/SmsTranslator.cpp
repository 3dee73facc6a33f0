#include "sms/SmsTranslator.h"

#include "common/StringFacility.h"

#include <sqlite3.h>

#include <algorithm>
#include <variant>

namespace quelt {
namespace sqlite {
namespace isms {

namespace {

const char *const SOURCE = "src/SmsTranslator";

template <class Row>
using Setter = std::variant<void (Row::*)(const std::string &), void (Row::*)(long long),
                            void (Row::*)(int)>;

// One column of a live query: its name, the valid bit of its field, the
// setter (a text setter expects TEXT, the others INTEGER) and the line its
// type failure reports.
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

// One row of a query, read either from a ResultSet or from a statement
// that has just stepped onto it; each cell seen as a ColValue would see it.
class ResultSetRow {
public:
    ResultSetRow(const baseapi::ResultSet &result, unsigned row) : result_(result), row_(row) {}
    bool isNull(unsigned column) const { return cell(column).isNull(); }
    bool isText(unsigned column) const { return cell(column).isText(); }
    bool isInteger(unsigned column) const { return cell(column).isInteger(); }
    std::string text(unsigned column) const { return cell(column).getTextValue(); }
    long long integer(unsigned column) const { return cell(column).getIntegerValue(); }

private:
    const baseapi::ColValue &cell(unsigned column) const { return *result_.getValue(row_, column); }
    const baseapi::ResultSet &result_;
    unsigned row_;
};

class StatementRow {
public:
    explicit StatementRow(sqlite3_stmt *statement) : statement_(statement) {}
    bool isNull(unsigned column) const { return type(column) == SQLITE_NULL; }
    bool isText(unsigned column) const { return type(column) == SQLITE_TEXT; }
    bool isInteger(unsigned column) const { return type(column) == SQLITE_INTEGER; }
    std::string text(unsigned column) const
    {
        // Up to the first NUL, as a ColValue keeps it.
        const unsigned char *bytes = sqlite3_column_text(statement_, at(column));
        return bytes ? std::string(reinterpret_cast<const char *>(bytes)) : std::string();
    }
    long long integer(unsigned column) const { return sqlite3_column_int64(statement_, at(column)); }

private:
    static int at(unsigned column) { return static_cast<int>(column); }
    int type(unsigned column) const { return sqlite3_column_type(statement_, at(column)); }
    sqlite3_stmt *statement_;
};

// The position of each column among the result's names, in the order of
// columns; fails on the first column the result lacks.
template <class Row, size_t N>
bool findEveryColumn(std::vector<std::string> names, const LiveColumn<Row> (&columns)[N],
                     const char *function, std::vector<unsigned> &positions,
                     common::Incident &incident)
{
    for (auto &name : names)
        common::StringFacility::toUpper(name);
    for (const auto &column : columns) {
        std::string wanted = column.name;
        common::StringFacility::toUpper(wanted);
        auto found = std::find(names.begin(), names.end(), wanted);
        if (found == names.end()) {
            incident.set(common::Incident::FAIL_GENERAL,
                         std::string("'") + column.name + "' column not exist!", SOURCE, function,
                         __LINE__);
            return false;
        }
        positions.push_back(static_cast<unsigned>(found - names.begin()));
    }
    return true;
}

// Sets one field from its cell; false when the cell has the wrong class.
template <class Row, class Cells>
bool assignCell(Row &row, const LiveColumn<Row> &column, const Cells &cells, unsigned position,
                const char *function, common::Incident &incident)
{
    if (cells.isNull(position)) {
        row.setNullValue(1ULL << column.bit);
        return true;
    }
    bool wantsText = std::holds_alternative<void (Row::*)(const std::string &)>(column.setter);
    if (wantsText ? !cells.isText(position) : !cells.isInteger(position)) {
        incident.set(common::Incident::FAIL_GENERAL,
                     std::string("'") + column.name + "' type not " +
                         (wantsText ? "TEXT!" : "INTEGER!"),
                     SOURCE, function, column.line);
        return false;
    }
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
    return true;
}

// One translated row, or null after a cell of the wrong class.
template <class Row, size_t N, class Cells>
std::shared_ptr<Row> translateRow(const Cells &cells, const LiveColumn<Row> (&columns)[N],
                                  const std::vector<unsigned> &positions, const char *function,
                                  common::Incident &incident)
{
    auto row = std::make_shared<Row>(Entity::OBTAIN_WAY_QUERIED);
    for (size_t c = 0; c < N; ++c)
        if (!assignCell(*row, columns[c], cells, positions[c], function, incident))
            return nullptr;
    return row;
}

template <class Row, size_t N>
std::vector<std::shared_ptr<Row>> translate(const baseapi::ResultSet &result,
                                            const LiveColumn<Row> (&columns)[N],
                                            const char *function, common::Incident &incident)
{
    incident.reset();
    std::vector<std::shared_ptr<Row>> rows;
    std::vector<unsigned> positions;
    if (result.getRowsNum() == 0 ||
        !findEveryColumn(result.getColNamesRef(), columns, function, positions, incident))
        return rows;
    for (unsigned r = 0; r < result.getRowsNum(); ++r) {
        auto row = translateRow(ResultSetRow(result, r), columns, positions, function, incident);
        if (!row)
            return rows;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

std::vector<std::shared_ptr<SmsHandle>>
SmsTranslator::translateResultSetToSmsHandles(const baseapi::ResultSet &result,
                                              common::Incident &incident)
{
    return translate(result, HANDLE_COLUMNS, "translateResultSetToSmsHandles", incident);
}

std::vector<std::shared_ptr<SmsMessage>>
SmsTranslator::translateResultSetToSmsMessages(const baseapi::ResultSet &result,
                                               common::Incident &incident)
{
    return translate(result, MESSAGE_COLUMNS, "translateResultSetToSmsMessages", incident);
}

std::vector<std::shared_ptr<SmsMessage>>
SmsTranslator::translateStatementToSmsMessages(void *statement, unsigned maxRows, bool &done,
                                               common::Incident &incident)
{
    const char *const function = "translateStatementToSmsMessages";
    incident.reset();
    done = false;
    std::vector<std::shared_ptr<SmsMessage>> rows;
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    std::vector<std::string> names;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        names.push_back(sqlite3_column_name(stmt, c) ? sqlite3_column_name(stmt, c) : "");
    std::vector<unsigned> positions;
    if (!findEveryColumn(names, MESSAGE_COLUMNS, function, positions, incident))
        return rows;
    while (rows.size() < maxRows) {
        int code = sqlite3_step(stmt);
        if (code == SQLITE_DONE) {
            done = true;
            break;
        }
        if (code != SQLITE_ROW) {
            incident.set(common::Incident::FAIL_GENERAL,
                         "Step return code[" + std::to_string(code) + "]!", SOURCE, function,
                         __LINE__);
            break;
        }
        auto row = translateRow(StatementRow(stmt), MESSAGE_COLUMNS, positions, function, incident);
        if (!row)
            break;
        rows.push_back(row);
    }
    return rows;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
