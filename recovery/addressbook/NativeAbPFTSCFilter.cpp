#include "addressbook/NativeAbPFTSCFilter.h"

using namespace quelt::sqlite::iab;

NativeAbPFTSCFilter::NativeAbPFTSCFilter(const AbContentColumns &columns)
    : nameColumns_{columns.of(AB_FIRST), columns.of(AB_LAST), columns.of(AB_NICKNAME), columns.of(AB_DISPLAY_NAME),
                   columns.of(AB_ORGANIZATION)}
{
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
