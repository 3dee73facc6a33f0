#include "addressbook/AbPersonFullTextSearchContent.h"

#include "common/StringFacility.h"
#include "schema/Table.h"

namespace quelt {
namespace sqlite {
namespace iab {

namespace {

// Per text item, in declaration order: its column in the fixed declaration
// and the label of the debug print.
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

// The name of a full-text column without its "c<n>" number: "First" for
// "c0First"; a name of another form stays whole.
std::string itemName(const std::string &column)
{
    size_t digits = 1;
    while (digits < column.size() && column[digits] >= '0' && column[digits] <= '9')
        ++digits;
    return column.size() > digits && digits > 1 && column[0] == 'c' ? column.substr(digits) : column;
}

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

AbContentColumns::AbContentColumns()
{
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item)
        names_[item] = TEXT_COLUMN_NAMES[item].column;
}

AbContentColumns::AbContentColumns(const schema::Table &table)
{
    common::Incident incident;
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
        const std::string wanted = itemName(TEXT_COLUMN_NAMES[item].column);
        for (uint32_t field = 0; field < table.getFieldNum() && names_[item].empty(); ++field) {
            const std::string name = table.getFieldByFieldIndex(field, incident).getFieldName();
            if (common::StringFacility::caseInsensitiveCompare(itemName(name), wanted))
                names_[item] = name;
        }
    }
}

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

void AbPersonFullTextSearchContent::setText(AbTextItem item, const std::string &value)
{
    texts_[item] = value;
    validFlags_ |= textMask(item);
}

std::shared_ptr<AbPersonFullTextSearchContent> AbPersonFullTextSearchContent::translate(const Record &record,
                                                                                        const AbContentColumns &columns)
{
    auto row = std::make_shared<AbPersonFullTextSearchContent>(OBTAIN_WAY_SEEKED);
    row->setPageNumber(record.getPageNumber());
    if (auto head = record.getRecordSkippedHead()) {
        if (head->isValid(RecordSkippedHead::RECORD_SIZE))
            row->setRecordPageOffset(head->getRecordSizeOffset());
        if (head->isValid(RecordSkippedHead::ROW_ID))
            row->setDocid(head->getRowId());
    }
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
        const AbTextItem textItem = static_cast<AbTextItem>(item);
        auto value = record.getFieldValueByFieldName(columns.of(textItem));
        if (!value)
            row->setNullValue(textMask(item));
        else if (value->isText())
            row->setText(textItem, common::StringFacility::washUtf8(value->getTextValue()));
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
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item)
        line(Row::textMask(item), TEXT_COLUMN_NAMES[item].label, row.texts_[item]);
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
