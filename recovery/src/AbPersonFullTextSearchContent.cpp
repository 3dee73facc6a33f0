#include "AbPersonFullTextSearchContent.h"

#include "StringFacility.h"

namespace quelt {
namespace sqlite {
namespace iab {

namespace {

// Per text column, in declaration order: the table's column name and the
// label of the debug print.
struct TextColumnName {
    const char *column;
    const char *label;
};

const TextColumnName TEXT_COLUMN_NAMES[] = {
    {"c0First", "First: "},
    {"c1Last", "Last: "},
    {"c2Middle", "Middle: "},
    {"c6Organization", "Organization: "},
    {"c7Department", "Department: "},
    {"c8Note", "Note: "},
    {"c9Birthday", "Birthday: "},
    {"c10JobTitle", "JobTitle: "},
    {"c11Nickname", "Nickname: "},
    {"c12Prefix", "Prefix: "},
    {"c13Suffix", "Suffix: "},
    {"c14DisplayName", "DisplayName: "},
    {"c15Phone", "Searched Phones: "},
    {"c16Email", "Email: "},
    {"c17Address", "Address: "},
    {"c19URL", "URL: "},
};

const char *statusName(unsigned short status)
{
    switch (status) {
    case Entity::DELETED_STATUS_UNKNOWN: return "Unknown";
    case Entity::DELETED_STATUS_NORMAL: return "Normal";
    case Entity::DELETED_STATUS_DELETED: return "Deleted";
    default: return "";
    }
}

} // namespace

void AbPersonFullTextSearchContent::setDocid(int64_t docid)
{
    docid_ = docid;
    validFlags_ |= DOCID;
}

void AbPersonFullTextSearchContent::setRecordPageOffset(uint32_t offset)
{
    recordPageOffset_ = offset;
    validFlags_ |= RECORD_PAGE_OFFSET;
}

void AbPersonFullTextSearchContent::setTidyTelnos(const std::vector<std::string> &telnos)
{
    tidyTelnos_ = telnos;
    validFlags_ |= TIDY_TELNOS;
}

void AbPersonFullTextSearchContent::setPageNumber(uint32_t pageNumber)
{
    pageNumber_ = pageNumber;
    validFlags_ |= PAGE_NUMBER;
}

void AbPersonFullTextSearchContent::setText(TextColumn column, const std::string &value)
{
    texts_[column] = value;
    validFlags_ |= textMask(column);
}

std::shared_ptr<AbPersonFullTextSearchContent> AbPersonFullTextSearchContent::translate(const Record &record)
{
    auto row = std::make_shared<AbPersonFullTextSearchContent>(OBTAIN_WAY_SEEKED);
    row->setPageNumber(record.getPageNumber());
    if (auto head = record.getRecordSkippedHead()) {
        if (head->isValid(RecordSkippedHead::RECORD_SIZE))
            row->setRecordPageOffset(head->getRecordSizeOffset());
        if (head->isValid(RecordSkippedHead::ROW_ID))
            row->setDocid(head->getRowId());
    }
    for (unsigned column = 0; column < TEXT_COLUMNS; ++column) {
        auto value = record.getFieldValueByFieldName(TEXT_COLUMN_NAMES[column].column);
        if (!value)
            row->setNullValue(textMask(column));
        else if (value->isText())
            row->setText(static_cast<TextColumn>(column),
                         common::StringFacility::washUtf8(value->getTextValue()));
    }
    return row;
}

std::ostream &operator<<(std::ostream &out, const AbPersonFullTextSearchContent &row)
{
    using Row = AbPersonFullTextSearchContent;
    auto line = [&out, &row](unsigned long long mask, const char *label, const auto &value) {
        if (row.isValidAndNotNull(mask))
            out << label << value << std::endl;
    };
    line(Row::PAGE_NUMBER, "PageNumber: ", row.getPageNumber());
    out << "Status: " << statusName(row.getDeletedStatus()) << std::endl;
    line(Row::RECORD_PAGE_OFFSET, "Offset: ", row.getRecordPageOffset());
    line(Row::DOCID, "Docid: ", row.getDocid());
    for (unsigned column = 0; column < Row::TEXT_COLUMNS; ++column)
        line(Row::textMask(column), TEXT_COLUMN_NAMES[column].label, row.texts_[column]);
    if (row.isValidAndNotNull(Row::TIDY_TELNOS)) {
        out << "Telphones:";
        for (const std::string &telno : row.getTidyTelnos())
            out << " " << telno;
        out << std::endl;
    }
    return out;
}

} // namespace iab
} // namespace sqlite
} // namespace quelt
