#include "sms/NativeSmsChatMessageSeek.h"

namespace {

const char *const CHAT_COLUMN = "chat_id";
const char *const MESSAGE_COLUMN = "message_id";
const char *const DATE_COLUMN = "message_date";

// 0 when the record has no integer there.
long long integerIn(const quelt::sqlite::Record &record, const char *column)
{
    auto value = record.getFieldValueByFieldName(column);
    return value && value->isInteger() ? value->getIntegerValue() : 0;
}

} // namespace

bool NativeSmsChatMessageRecordFilter::check(const std::shared_ptr<quelt::sqlite::Record> &record) const
{
    return integerIn(*record, CHAT_COLUMN) > 0 && integerIn(*record, MESSAGE_COLUMN) > 0;
}

unsigned NativeSmsChatMessageSeekEventHandler::seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record)
{
    links_.push_back({integerIn(*record, CHAT_COLUMN), integerIn(*record, MESSAGE_COLUMN), integerIn(*record, DATE_COLUMN)});
    return 1;
}
