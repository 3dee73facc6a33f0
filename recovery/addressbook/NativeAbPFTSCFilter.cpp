#include "addressbook/NativeAbPFTSCFilter.h"

using namespace quelt::sqlite::iab;

NativeAbPFTSCFilter::NativeAbPFTSCFilter(const AbContentColumns &columns)
{
    for (const AbTextItem item : AB_NAME_ITEMS)
        nameColumns_.push_back(columns.of(item));
}

bool NativeAbPFTSCFilter::check(const std::shared_ptr<quelt::sqlite::Record> &record) const
{
    for (const std::string &column : nameColumns_) {
        auto value = record->getFieldValueByFieldName(column);
        if (value && !value->isNull())
            return true;
    }
    return false;
}
