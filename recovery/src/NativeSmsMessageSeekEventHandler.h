#ifndef QUELT_NATIVESMSMESSAGESEEKEVENTHANDLER_H
#define QUELT_NATIVESMSMESSAGESEEKEVENTHANDLER_H

#include "Incident.h"
#include "SeekEventHandler.h"
#include "SmsMessage.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Collects, for one carving thread, the carved messages of each page that
// are no copy of a live message (same date and read date) and writes them
// into the result database when the page is done.
class NativeSmsMessageSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    using MessageKey = std::pair<long long, long long>;
    // Told of every page whose messages could not be written.
    using LostPageReport = std::function<void(unsigned pageNumber, const quelt::common::Incident &)>;

    // liveKeys, sorted, must outlive the handler and stay unchanged
    // meanwhile.
    NativeSmsMessageSeekEventHandler(void *targetDb, const std::vector<MessageKey> &liveKeys,
                                     LostPageReport lostPage)
        : targetDb_(targetDb), liveKeys_(liveKeys), lostPage_(std::move(lostPage))
    {
    }

    void seekingPage(unsigned) override { buffer_.clear(); }
    void seekedPage(unsigned pageNumber) override;
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;

    static MessageKey keyOf(const quelt::sqlite::isms::SmsMessage &message)
    {
        return {message.getDate(), message.getDateRead()};
    }

private:
    void *targetDb_;
    const std::vector<MessageKey> &liveKeys_;
    LostPageReport lostPage_;
    std::vector<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> buffer_;
};

#endif
