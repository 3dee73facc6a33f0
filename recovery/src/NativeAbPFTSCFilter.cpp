#include "NativeAbPFTSCFilter.h"

bool NativeAbPFTSCFilter::check(const std::shared_ptr<quelt::sqlite::Record> &record) const
{
    static const char *const NAME_COLUMNS[] = {"c0First", "c1Last", "c11Nickname", "c14DisplayName"};
    for (const char *column : NAME_COLUMNS) {
        auto value = record->getFieldValueByFieldName(column);
        if (value && !value->isNull())
            return true;
    }
    return false;
}
