#include "NativeSmsMessageRecordFilter.h"

bool NativeSmsMessageRecordFilter::check(const std::shared_ptr<quelt::sqlite::Record> &record) const
{
    auto handleId = record->getFieldValueByFieldName("handle_id");
    if (!handleId || !handleId->isInteger())
        return false;
    auto text = record->getFieldValueByFieldName("text");
    return text && text->isText() && !text->getTextValue().empty();
}
