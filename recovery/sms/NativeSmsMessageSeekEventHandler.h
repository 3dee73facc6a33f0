#ifndef QUELT_NATIVESMSMESSAGESEEKEVENTHANDLER_H
#define QUELT_NATIVESMSMESSAGESEEKEVENTHANDLER_H

#include "common/Incident.h"
#include "carve/SeekEventHandler.h"
#include "sms/SmsMessage.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Collects, for one carving thread, the carved messages that are no copy
// of a live message (same date and read date) and writes them into the
// result database a few hundred at a time, each write one transaction, in
// the order of their pages; flush writes what is left once carving is over.
class NativeSmsMessageSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    using MessageKey = std::pair<long long, long long>;
    // Told of every write that failed: the number of pages whose messages
    // it lost.
    using LostPagesReport = std::function<void(unsigned pages, const quelt::common::Incident &)>;

    // liveKeys, sorted, must outlive the handler and stay unchanged
    // meanwhile.
    NativeSmsMessageSeekEventHandler(void *targetDb, const std::vector<MessageKey> &liveKeys,
                                     LostPagesReport lostPages)
        : targetDb_(targetDb), liveKeys_(liveKeys), lostPages_(std::move(lostPages))
    {
    }

    void seekingPage(unsigned) override { pageStart_ = buffer_.size(); }
    void seekedPage(unsigned pageNumber) override;
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;
    void flush();

    static MessageKey keyOf(const quelt::sqlite::isms::SmsMessage &message)
    {
        return {message.getDate(), message.getDateRead()};
    }

private:
    // Messages held before they are written.
    static const size_t WRITE_AT = 256;

    void *targetDb_;
    const std::vector<MessageKey> &liveKeys_;
    LostPagesReport lostPages_;
    std::vector<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> buffer_;
    size_t pageStart_ = 0;
    unsigned bufferedPages_ = 0;
};

#endif
