#ifndef QUELT_SQLITE_ISMS_SMSENTITYFIELD_H
#define QUELT_SQLITE_ISMS_SMSENTITYFIELD_H

#include "carve/Record.h"
#include "common/StringFacility.h"

#include <memory>
#include <ostream>
#include <string>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Setter parameter of a field: numbers by value, everything else by const
// reference.
template <class T>
using SmsFieldParam = std::conditional_t<std::is_scalar<T>::value, T, const T &>;

// Fills one field of a row from the carved value of a column: a column the
// record does not hold makes the field valid and null; a value of the field's
// storage class sets it (integers cut to the field's width, texts washed when
// asked); a value of any other class leaves the field unset.
template <class Row, class Arg>
void carveColumn(const Record &record, Row &row, const char *column, unsigned bit,
                 void (Row::*setter)(Arg), bool washText)
{
    using Value = std::decay_t<Arg>;
    auto value = record.getFieldValueByFieldName(column);
    if (!value) {
        row.setNullValue(1ULL << bit);
    } else if constexpr (std::is_same<Value, std::string>::value) {
        if (value->isText())
            (row.*setter)(washText ? common::StringFacility::washUtf8(value->getTextValue())
                                   : value->getTextValue());
    } else if (value->isInteger()) {
        (row.*setter)(static_cast<Value>(value->getIntegerValue()));
    }
}

// A carved row of the record's page, given its offset and ROWID where the
// cell head in front of the record kept them; the columns are still unset.
template <class Row>
std::shared_ptr<Row> carvedRow(const Record &record, void (Row::*setRowId)(long long))
{
    // A record the carver reads as a live cell is a live row, also where a
    // damaged page kept SQLite's read from it.
    auto row = std::make_shared<Row>(record.isLive() ? Row::OBTAIN_WAY_QUERIED : Row::OBTAIN_WAY_SEEKED);
    row->setPageNumber(record.getPageNumber());
    if (auto head = record.getRecordSkippedHead()) {
        if (head->isValid(RecordSkippedHead::RECORD_SIZE))
            row->setPageOffset(head->getRecordSizeOffset());
        if (head->isValid(RecordSkippedHead::ROW_ID))
            ((*row).*setRowId)(head->getRowId());
    }
    return row;
}

// The diagnostic "Status: " line of a row.
void printDeletedStatus(std::ostream &out, unsigned short status);

// The columns of a field list (QUELT_SMS_COLUMN_NAME of each), the fields of
// no column ("") left out.
std::vector<std::string> namedColumns(std::initializer_list<const char *> columns);

// One diagnostic "Stem: value" line, written only for a field with a value.
template <class T>
void printField(std::ostream &out, const char *stem, bool hasValue, const T &value)
{
    if (hasValue)
        out << stem << ": " << value << std::endl;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt

// Declares one column field of an Entity-derived row: the member, a getter
// returning a copy, and a setter that stores the value and marks the field's
// bit valid and not null, and has<Stem> telling whether it holds a
// value (valid and not null). The two trailing arguments (column name, carved)
// describe the field for the translators and are ignored here.
// The column of one field, an item of namedColumns' list.
#define QUELT_SMS_COLUMN_NAME(Type, Stem, Bit, Column, Carved) Column,

#define QUELT_SMS_DECLARE_FIELD(Type, Stem, Bit, Column, Carved)                                   \
public:                                                                                            \
    Type get##Stem() const { return Stem##_; }                                                     \
    void set##Stem(::quelt::sqlite::isms::SmsFieldParam<Type> value)                               \
    {                                                                                              \
        Stem##_ = value;                                                                           \
        validFlags_ |= 1ULL << (Bit);                                                              \
        nullFlags_ &= ~(1ULL << (Bit));                                                            \
    }                                                                                              \
    bool has##Stem() const { return isValidAndNotNull(1ULL << (Bit)); }                            \
                                                                                                   \
private:                                                                                           \
    Type Stem##_{};

#endif
