#include "addressbook/AbPersonFullTextSearchContent.h"

#include "common/StringFacility.h"
#include "schema/Table.h"

#include <string>
#include <vector>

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
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
        names_[item] = TEXT_COLUMN_NAMES[item].column;
        places_[item] = static_cast<unsigned>(std::stoul(names_[item].substr(1))) + 1;
    }
}

AbContentColumns::AbContentColumns(const schema::Table &table)
{
    places_.fill(NO_PLACE);
    common::Incident incident;
    std::vector<std::string> names;
    for (uint32_t field = 0; field < table.getFieldNum(); ++field)
        names.push_back(table.getFieldByFieldIndex(field, incident).getFieldName());
    std::vector<bool> taken(names.size(), false);
    auto take = [&](unsigned item, size_t field) {
        names_[item] = names[field];
        places_[item] = static_cast<unsigned>(field);
        taken[field] = true;
    };
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
        const std::string wanted = itemName(TEXT_COLUMN_NAMES[item].column);
        for (size_t field = 0; field < names.size() && names_[item].empty(); ++field) {
            if (common::StringFacility::caseInsensitiveCompare(itemName(names[field]), wanted))
                take(item, field);
        }
    }
    // A name one damaged byte changed is still its item's where no column
    // has the item's name: a content column is named c<its place><item>.
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
        const std::string wanted = itemName(TEXT_COLUMN_NAMES[item].column);
        size_t found = names.size();
        for (size_t field = 1; field < names.size() && names_[item].empty(); ++field) {
            if (taken[field] || !common::StringFacility::withinOneByte(names[field], "c" + std::to_string(field - 1) + wanted))
                continue;
            if (found != names.size()) {
                found = names.size();
                break;
            }
            found = field;
        }
        if (names_[item].empty() && found != names.size())
            take(item, found);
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
