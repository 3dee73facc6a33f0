#include "sms/NativeSmsHandleRecordFilter.h"
#include "sms/NativeSmsHandleSeekEventHandler.h"
#include "sms/NativeSmsMessageRecordFilter.h"
#include "sms/SmsSeeker.h"

#include <gtest/gtest.h>

using quelt::sqlite::Entity;
using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;
using quelt::sqlite::isms::SmsHandle;
using quelt::sqlite::isms::SmsSeeker;

namespace {

std::shared_ptr<FieldValue> text(unsigned index, const std::string &name, const std::string &value)
{
    return std::make_shared<FieldValue>(1, index, name, static_cast<long long>(value.size()) * 2 + 13,
                                        0, static_cast<unsigned>(value.size()), value, false);
}

std::shared_ptr<FieldValue> integer(unsigned index, const std::string &name, long long value)
{
    return std::make_shared<FieldValue>(1, index, name, 1, 0, 1, value);
}

std::shared_ptr<FieldValue> null(unsigned index, const std::string &name)
{
    return std::make_shared<FieldValue>(1, index, name);
}

// A record of the values; whether the filter takes it.
struct FilterCase {
    std::vector<std::shared_ptr<FieldValue>> values;
    bool accepted;
};

void expectFilter(const quelt::sqlite::RecordFilter &filter, const std::vector<FilterCase> &cases)
{
    for (const auto &c : cases) {
        auto record = std::make_shared<Record>();
        for (const auto &value : c.values)
            record->add(value);
        EXPECT_EQ(filter.check(record), c.accepted) << *record;
    }
}

} // namespace

TEST(SmsCarvingRulesTest, HandleFilterKeepsTelephoneNumbersOfKnownServices)
{
    // id, service
    expectFilter(NativeSmsHandleRecordFilter(), {
        {{text(1, "id", "+8613800138000"), text(3, "service", "SMS")}, true},
        {{text(1, "id", "10086"), text(3, "service", "iMessage")}, true},
        {{text(1, "id", "friend@example.com"), text(3, "service", "iMessage")}, false},
        {{text(1, "id", "+86 138"), text(3, "service", "SMS")}, false},
        {{text(1, "id", "+"), text(3, "service", "SMS")}, false},
        {{text(1, "id", ""), text(3, "service", "SMS")}, false},
        {{text(1, "id", "123\n"), text(3, "service", "SMS")}, false},
        {{text(1, "id", "123"), text(3, "service", "sms")}, false},
        {{text(1, "id", "123"), text(3, "service", "FaceTime")}, false},
        {{integer(1, "id", 123), text(3, "service", "SMS")}, false},
        {{null(1, "id"), text(3, "service", "SMS")}, false},
        {{text(1, "id", "123"), null(3, "service")}, false},
        {{text(1, "id", "123")}, false},
    });
}

TEST(SmsCarvingRulesTest, MessageFilterWantsAHandleIdADateAndAText)
{
    const std::string guid = "6F1C2B3A-0000-4000-8000-100000000002";
    auto date = [] { return integer(15, "date", 636249600); };
    // text, handle_id, date
    expectFilter(NativeSmsMessageRecordFilter(), {
        {{text(2, "text", "hi"), integer(5, "handle_id", 3), date()}, true},
        {{text(2, "text", "hi"), integer(5, "handle_id", 0), date()}, true},
        {{text(2, "text", "hi"), integer(5, "handle_id", 3), integer(15, "date", 0)}, true},
        {{text(2, "text", ""), integer(5, "handle_id", 3), date()}, false},
        {{null(2, "text"), integer(5, "handle_id", 3), date()}, false},
        {{text(2, "text", "hi"), text(5, "handle_id", "3"), date()}, false},
        {{text(2, "text", "hi"), null(5, "handle_id"), date()}, false},
        {{text(2, "text", "hi"), date()}, false},
        // Leftovers: no date, or the row's GUID where the text should be.
        {{text(2, "text", "hi"), integer(5, "handle_id", 3)}, false},
        {{text(2, "text", "hi"), integer(5, "handle_id", 3), null(15, "date")}, false},
        {{text(2, "text", "hi"), integer(5, "handle_id", 3), text(15, "date", "636249600")}, false},
        {{text(2, "text", guid + "Lunch at noon?"), integer(5, "handle_id", 3), date()}, false},
        {{text(2, "text", "6f1c2b3a-0000-4000-8000-100000000002"), integer(5, "handle_id", 3), date()}, false},
        {{text(2, "text", "Code " + guid), integer(5, "handle_id", 3), date()}, true},
        {{text(2, "text", guid.substr(0, 35)), integer(5, "handle_id", 3), date()}, true},
        {{text(2, "text", "6F1C2B3A-0000-4000-8000_100000000002"), integer(5, "handle_id", 3), date()}, true},
    });
}

TEST(SmsCarvingRulesTest, MergeKeepsLiveHandlesAndTheFirstCarvedCopy)
{
    auto handle = [](unsigned short way, long long rowid) {
        auto h = std::make_shared<SmsHandle>(way);
        h->setHandleId(rowid);
        return h;
    };
    std::vector<std::shared_ptr<SmsHandle>> live{handle(Entity::OBTAIN_WAY_QUERIED, 2),
                                                 handle(Entity::OBTAIN_WAY_QUERIED, 1)};
    std::vector<std::shared_ptr<SmsHandle>> carved{
        handle(Entity::OBTAIN_WAY_SEEKED, 3), handle(Entity::OBTAIN_WAY_SEEKED, 2),
        handle(Entity::OBTAIN_WAY_SEEKED, 3), handle(Entity::OBTAIN_WAY_SEEKED, 4)};
    std::vector<std::shared_ptr<SmsHandle>> merged{handle(Entity::OBTAIN_WAY_SEEKED, 9)};
    SmsSeeker seeker("/nowhere/sms.db", "", nullptr);
    seeker.mergeSmsHandles(live, carved, merged);
    EXPECT_EQ(merged, (std::vector<std::shared_ptr<SmsHandle>>{live[0], live[1], carved[0], carved[3]}));
}

TEST(SmsCarvingRulesTest, HandleHandlerKeepsOnlyIntactNewRowids)
{
    // Cell heads in front of the id's serial type: payload size, rowid,
    // header size, first serial type.
    struct { std::string head; unsigned kept; } cases[] = {
        {std::string("\x19\x06\x06\x00", 4), 1},
        {std::string("\x19\x01\x06\x00", 4), 0},     // a live handle's rowid
        {std::string("\x00\x00\x00\x1b", 4), 0},     // a freeblock header: rowid 0
        {std::string("\x0f\x76\x00\x1b", 4), 0},     // the same with a next block
        {std::string("\x19\x81\x06\x06\x00", 5), 1}, // rowid 134 in two bytes
        {std::string("\x19\xff\xff\xff\xff\xff\xff\xff\xff\x38\x06\x00", 12), 1}, // rowid -200 in nine bytes
    };
    std::set<long long> live{1};
    for (const auto &c : cases) {
        NativeSmsHandleSeekEventHandler handler(live);
        std::string page = c.head + std::string("\x29", 1);
        auto record = std::make_shared<Record>();
        record->setRecordSkippedHead(quelt::sqlite::RecordSkippedHead::parse(
            &page[0], static_cast<unsigned>(c.head.size())));
        record->add(text(1, "id", "+8618600186000"));
        EXPECT_EQ(handler.seekedRecord(record), c.kept);
        EXPECT_EQ(handler.getHandles().size(), c.kept);
    }
}
