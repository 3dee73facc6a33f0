#ifndef QUELT_NATIVESMSCHATMESSAGESEEK_H
#define QUELT_NATIVESMSCHATMESSAGESEEK_H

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
// which of them a message follows.
class NativeSmsChatMessageSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;
    const std::vector<quelt::sqlite::isms::ChatMessageLink> &getLinks() const { return links_; }

private:
    std::vector<quelt::sqlite::isms::ChatMessageLink> links_;
};

#endif
