#include "sms/NativeSmsChatMessageSeek.h"

namespace {

const char *const CHAT_COLUMN = "chat_id";
const char *const MESSAGE_COLUMN = "message_id";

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
    using quelt::sqlite::isms::SmsChatDao;
    if (ownLive_.take(*record, SmsChatDao::linkOf))
        return 0;
    links_.push_back(SmsChatDao::linkOf(*record));
    return 1;
}
