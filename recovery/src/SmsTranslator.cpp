#include "SmsTranslator.h"

#include "StringFacility.h"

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

// The position of each column in the result, in the order of columns; fails
// on the first column the result lacks.
template <class Row, size_t N>
bool findEveryColumn(const baseapi::ResultSet &result, const LiveColumn<Row> (&columns)[N],
                     const char *function, std::vector<unsigned> &positions,
                     common::Incident &incident)
{
    std::vector<std::string> names = result.getColNamesRef();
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
template <class Row>
bool assignCell(Row &row, const LiveColumn<Row> &column, const baseapi::ColValue &cell,
                const char *function, common::Incident &incident)
{
    if (cell.isNull()) {
        row.setNullValue(1ULL << column.bit);
        return true;
    }
    bool wantsText = std::holds_alternative<void (Row::*)(const std::string &)>(column.setter);
    if (wantsText ? !cell.isText() : !cell.isInteger()) {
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
                (row.*setter)(cell.getTextValue());
            else if constexpr (std::is_same<Setter, void (Row::*)(long long)>::value)
                (row.*setter)(cell.getIntegerValue());
            else
                (row.*setter)(static_cast<int>(cell.getIntegerValue()));
        },
        column.setter);
    return true;
}

template <class Row, size_t N>
std::vector<std::shared_ptr<Row>> translate(const baseapi::ResultSet &result,
                                            const LiveColumn<Row> (&columns)[N],
                                            const char *function, common::Incident &incident)
{
    incident.reset();
    std::vector<std::shared_ptr<Row>> rows;
    std::vector<unsigned> positions;
    if (result.getRowsNum() == 0 || !findEveryColumn(result, columns, function, positions, incident))
        return rows;
    for (unsigned r = 0; r < result.getRowsNum(); ++r) {
        auto row = std::make_shared<Row>(Entity::OBTAIN_WAY_QUERIED);
        for (size_t c = 0; c < N; ++c)
            if (!assignCell(*row, columns[c], *result.getValue(r, positions[c]), function, incident))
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

} // namespace isms
} // namespace sqlite
} // namespace quelt
