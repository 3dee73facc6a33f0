#ifndef QUELT_NATIVESMSHANDLESEEKEVENTHANDLER_H
#define QUELT_NATIVESMSHANDLESEEKEVENTHANDLER_H

#include "carve/PlacedRead.h"
#include "carve/SeekEventHandler.h"
#include "sms/SmsHandle.h"

#include <memory>
#include <set>
#include <vector>

// Keeps, for one carving thread, the carved handles whose ROWID survived
// intact and belongs to no live handle. A ROWID carved twice is kept twice;
// the seeker's merge keeps the first.
class NativeSmsHandleSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    // liveHandleIds must outlive the handler and stay unchanged while pages
    // are scanned.
    explicit NativeSmsHandleSeekEventHandler(const std::set<long long> &liveHandleIds)
        : liveHandleIds_(liveHandleIds)
    {
    }

    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;

    std::vector<std::shared_ptr<quelt::sqlite::isms::SmsHandle>> &getHandles() { return handles_; }
    // Once the table's live read wants them, the live rows of its own pages,
    // kept apart from the handles carved.
    quelt::sqlite::OwnLiveRows<std::shared_ptr<quelt::sqlite::isms::SmsHandle>> &ownLiveRows() { return ownLive_; }

private:
    const std::set<long long> &liveHandleIds_;
    std::vector<std::shared_ptr<quelt::sqlite::isms::SmsHandle>> handles_;
    quelt::sqlite::OwnLiveRows<std::shared_ptr<quelt::sqlite::isms::SmsHandle>> ownLive_;
};

#endif
