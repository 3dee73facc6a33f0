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
    if (buffer_.size() < WRITE_AT)
        return;
    if (!gate_ || gate_->load(std::memory_order_acquire)) {
        flush();
        return;
    }
    held_.push_back({std::move(buffer_), bufferedPages_});
    buffer_.clear();
    bufferedPages_ = 0;
}

void NativeSmsMessageSeekEventHandler::flush()
{
    for (Batch &batch : held_)
        write(batch.messages, batch.pages);
    held_.clear();
    write(buffer_, bufferedPages_);
    buffer_.clear();
    bufferedPages_ = 0;
}

void NativeSmsMessageSeekEventHandler::write(std::vector<std::shared_ptr<SmsMessage>> &messages, unsigned pages)
{
    if (messages.empty())
        return;
    quelt::common::Incident incident;
    SmsTargetDbDao::insertSmsMessages(targetDb_, messages, incident);
    if (!incident.succeeded())
        lostPages_(pages, incident);
}

unsigned NativeSmsMessageSeekEventHandler::seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record)
{
    if (ownLive_.take(*record, SmsMessage::translate))
        return 0;
    // Copies of live messages are most of the records: skip them before the
    // translation reads every column.
    if (std::binary_search(liveKeys_.begin(), liveKeys_.end(), carvedKey(*record)))
        return 0;
    buffer_.push_back(SmsMessage::translate(*record));
    return 1;
}
