#include "NativeSmsMessageSeekEventHandler.h"

#include "SmsTargetDbDao.h"

using quelt::sqlite::isms::SmsMessage;
using quelt::sqlite::isms::SmsTargetDbDao;

void NativeSmsMessageSeekEventHandler::seekedPage(unsigned pageNumber)
{
    if (buffer_.empty())
        return;
    quelt::common::Incident incident;
    SmsTargetDbDao::insertSmsMessages(targetDb_, buffer_, incident);
    if (!incident.succeeded())
        lostPage_(pageNumber, incident);
}

unsigned NativeSmsMessageSeekEventHandler::seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record)
{
    auto message = SmsMessage::translate(*record);
    if (liveKeys_.count(keyOf(*message)) != 0)
        return 0;
    buffer_.push_back(message);
    return 1;
}
