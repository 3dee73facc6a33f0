#ifndef QUELT_NATIVESMSCHATMESSAGESEEK_H
#define QUELT_NATIVESMSCHATMESSAGESEEK_H

#include "carve/PlacedRead.h"
#include "carve/RecordFilter.h"
#include "carve/SeekEventHandler.h"
#include "sms/SmsChatDao.h"

#include <memory>
#include <vector>

// Accepts a carved chat_message_join row only when its chat and its message
// are both positive ROWIDs.
class NativeSmsChatMessageRecordFilter : public quelt::sqlite::RecordFilter {
public:
    bool check(const std::shared_ptr<quelt::sqlite::Record> &record) const override;
};

// Keeps, for one carving thread, the chat of each carved chat_message_join
// row. The seeker stores them after carving; the result database decides
// which of them a message follows. Once the table's live read wants them,
// the live rows of its own pages are kept apart.
class NativeSmsChatMessageSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    using Link = quelt::sqlite::isms::ChatMessageLink;

    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;
    const std::vector<Link> &getLinks() const { return links_; }
    quelt::sqlite::OwnLiveRows<Link> &ownLiveRows() { return ownLive_; }

private:
    std::vector<Link> links_;
    quelt::sqlite::OwnLiveRows<Link> ownLive_;
};

#endif
