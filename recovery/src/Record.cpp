#include "Record.h"

#include "StringFacility.h"

#include <algorithm>

namespace quelt {
namespace sqlite {

void Record::add(const std::shared_ptr<FieldValue> &value)
{
    unsigned index = value->getFieldIndex();
    auto position = std::lower_bound(byIndex_.begin(), byIndex_.end(), index,
                                     [this](unsigned slot, unsigned wanted) {
                                         return added_[slot]->getFieldIndex() < wanted;
                                     });
    bool indexIsNew = position == byIndex_.end() || added_[*position]->getFieldIndex() != index;
    added_.push_back(value);
    if (indexIsNew)
        byIndex_.insert(position, static_cast<unsigned>(added_.size() - 1));
}

void Record::clear()
{
    pageNumber_ = 0;
    head_.reset();
    added_.clear();
    byIndex_.clear();
}

std::vector<unsigned> Record::getAllFieldIndexes() const
{
    std::vector<unsigned> indexes;
    for (unsigned slot : byIndex_)
        indexes.push_back(added_[slot]->getFieldIndex());
    return indexes;
}

std::vector<std::string> Record::getAllFieldNames() const
{
    std::vector<std::string> names;
    for (unsigned slot : byIndex_)
        names.push_back(added_[slot]->getFieldName());
    return names;
}

std::shared_ptr<FieldValue> Record::getFieldValueByFieldIndex(unsigned fieldIndex) const
{
    auto position = std::lower_bound(byIndex_.begin(), byIndex_.end(), fieldIndex,
                                     [this](unsigned slot, unsigned wanted) {
                                         return added_[slot]->getFieldIndex() < wanted;
                                     });
    if (position == byIndex_.end() || added_[*position]->getFieldIndex() != fieldIndex)
        return nullptr;
    return added_[*position];
}

std::shared_ptr<FieldValue> Record::getFieldValueByFieldName(const std::string &fieldName) const
{
    for (const auto &value : added_) {
        if (common::StringFacility::caseInsensitiveCompare(value->getFieldName(), fieldName))
            return value;
    }
    return nullptr;
}

std::ostream &operator<<(std::ostream &out, const Record &record)
{
    out << "Page Number: " << record.getPageNumber() << std::endl;
    for (unsigned index : record.getAllFieldIndexes()) {
        std::shared_ptr<FieldValue> value = record.getFieldValueByFieldIndex(index);
        out << value->getFieldName() << ": ";
        if (value->isNull())
            out << "NULL";
        else if (value->isInteger())
            out << value->getIntegerValue();
        else if (value->isReal())
            out << value->getRealValue();
        else if (value->isText())
            out << common::StringFacility::washUtf8(value->getTextValue());
        else if (value->isBlob())
            out << "NOT SUPPORTED!";
        else
            out << "UNKNOWN fieldType[" << value->getFieldType() << "]!";
        out << std::endl;
    }
    return out;
}

} // namespace sqlite
} // namespace quelt
