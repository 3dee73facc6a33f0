#include "carve/Record.h"

#include "common/StringFacility.h"

#include <algorithm>
#include <cassert>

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

Record::Record(const Record &other)
    : pageNumber_(other.pageNumber_), head_(other.head_), added_(other.added_), byIndex_(other.byIndex_),
      live_(other.live_), partial_(other.partial_), headerHolds_(other.headerHolds_)
{
}

Record &Record::operator=(const Record &other)
{
    if (this != &other) {
        pageNumber_ = other.pageNumber_;
        head_ = other.head_;
        added_ = other.added_;
        byIndex_ = other.byIndex_;
        live_ = other.live_;
        partial_ = other.partial_;
        headerHolds_ = other.headerHolds_;
    }
    return *this;
}

void Record::clear()
{
    pageNumber_ = 0;
    live_ = false;
    atCell_ = false;
    partial_ = false;
    headerHolds_ = true;
    if (head_)
        spareHead_ = std::move(head_);
    head_.reset();
    for (auto &value : added_) {
        unsigned index = value->getFieldIndex();
        if (index >= spare_.size())
            spare_.resize(index + 1);
        if (!spare_[index])
            spare_[index] = std::move(value);
    }
    added_.clear();
    byIndex_.clear();
}

FieldValue &Record::spareValue(unsigned fieldIndex)
{
    if (fieldIndex >= spare_.size())
        spare_.resize(fieldIndex + 1);
    std::shared_ptr<FieldValue> &slot = spare_[fieldIndex];
    if (!slot || slot.use_count() > 1)
        slot = std::make_shared<FieldValue>(0, fieldIndex, std::string());
    return *slot;
}

void Record::addSpare(unsigned fieldIndex)
{
    assert(fieldIndex < spare_.size() && spare_[fieldIndex]);
    add(spare_[fieldIndex]);
    spare_[fieldIndex].reset();
}

RecordSkippedHead &Record::reusableHead()
{
    if (!spareHead_ || spareHead_.use_count() > 1)
        spareHead_ = std::make_shared<RecordSkippedHead>();
    head_ = std::move(spareHead_);
    spareHead_.reset();
    return *head_;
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
