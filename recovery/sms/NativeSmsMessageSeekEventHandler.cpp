#include "sms/NativeSmsMessageSeekEventHandler.h"

#include "sms/SmsTargetDbDao.h"

#include <algorithm>

using quelt::sqlite::isms::SmsMessage;
using quelt::sqlite::isms::SmsTargetDbDao;

namespace {

// The key keyOf gives the record's translated message, read from the two
// columns alone: a value that is not an integer counts as 0.
NativeSmsMessageSeekEventHandler::MessageKey carvedKey(const quelt::sqlite::Record &record)
{
    auto integerOf = [&record](const char *column) {
        auto value = record.getFieldValueByFieldName(column);
        return value && value->isInteger() ? value->getIntegerValue() : 0LL;
    };
    return {integerOf("date"), integerOf("date_read")};
}

} // namespace

void NativeSmsMessageSeekEventHandler::seekedPage(unsigned)
{
    if (buffer_.size() > pageStart_)
        ++bufferedPages_;
    if (buffer_.size() >= WRITE_AT)
        flush();
}

void NativeSmsMessageSeekEventHandler::flush()
{
    if (buffer_.empty())
        return;
    quelt::common::Incident incident;
    SmsTargetDbDao::insertSmsMessages(targetDb_, buffer_, incident);
    if (!incident.succeeded())
        lostPages_(bufferedPages_, incident);
    buffer_.clear();
    bufferedPages_ = 0;
}

unsigned NativeSmsMessageSeekEventHandler::seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record)
{
    // Copies of live messages are most of the records: skip them before the
    // translation reads every column.
    if (std::binary_search(liveKeys_.begin(), liveKeys_.end(), carvedKey(*record)))
        return 0;
    buffer_.push_back(SmsMessage::translate(*record));
    return 1;
}
