#ifndef QUELT_NATIVESMSMESSAGESEEKEVENTHANDLER_H
#define QUELT_NATIVESMSMESSAGESEEKEVENTHANDLER_H

#include "common/Incident.h"
#include "carve/PlacedRead.h"
#include "carve/SeekEventHandler.h"
#include "sms/SmsMessage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Collects, for one carving thread, the carved messages that are no copy
// of a live message (same date and read date) and writes them into the
// result database a few hundred at a time, each write one transaction, in
// the order of their pages; flush writes what is left once carving is over.
// Given a gate, the handler holds its writes back, in order, while the gate
// is closed, so that carving may run while the live messages are still
// being saved and the carved rows still follow them.
class NativeSmsMessageSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    using MessageKey = std::pair<long long, long long>;
    // Told of every write that failed: the number of pages whose messages
    // it lost.
    using LostPagesReport = std::function<void(unsigned pages, const quelt::common::Incident &)>;

    // liveKeys, sorted, and the gate (null: always open) must outlive the
    // handler and stay unchanged meanwhile but for the gate's opening.
    NativeSmsMessageSeekEventHandler(void *targetDb, const std::vector<MessageKey> &liveKeys,
                                     LostPagesReport lostPages, const std::atomic<bool> *gate = nullptr)
        : targetDb_(targetDb), liveKeys_(liveKeys), lostPages_(std::move(lostPages)), gate_(gate)
    {
    }

    void seekingPage(unsigned) override { pageStart_ = buffer_.size(); }
    void seekedPage(unsigned pageNumber) override;
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;
    // Writes what is held and what is left; call it once the gate is open.
    void flush();
    // Once the table's live read wants them, the live rows of its own pages,
    // copies of live messages or not, kept apart unwritten: the read is
    // mended with them.
    quelt::sqlite::OwnLiveRows<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> &ownLiveRows() { return ownLive_; }

    static MessageKey keyOf(const quelt::sqlite::isms::SmsMessage &message)
    {
        return {message.getDate(), message.getDateRead()};
    }

private:
    // Messages held before they are written.
    static const size_t WRITE_AT = 256;

    // Messages of whole pages due to be written together.
    struct Batch {
        std::vector<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> messages;
        unsigned pages = 0;
    };

    void write(std::vector<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> &messages, unsigned pages);

    void *targetDb_;
    const std::vector<MessageKey> &liveKeys_;
    LostPagesReport lostPages_;
    const std::atomic<bool> *gate_;
    std::vector<Batch> held_;
    std::vector<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> buffer_;
    size_t pageStart_ = 0;
    unsigned bufferedPages_ = 0;
    quelt::sqlite::OwnLiveRows<std::shared_ptr<quelt::sqlite::isms::SmsMessage>> ownLive_;
};

#endif
