#include "carve/Record.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <gtest/gtest.h>

#include <sstream>

using quelt::sqlite::Entity;
using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;
using quelt::sqlite::RecordSkippedHead;
using quelt::sqlite::isms::SmsHandle;
using quelt::sqlite::isms::SmsMessage;

namespace {

const std::string EMOJI = "\xF0\x9F\x98\x80";

// A carved record on page 7 whose cell head (payload size, rowid, header size
// and first serial type, as far as they survive) ends the page bytes after
// `padding` zero bytes, followed by the values given by name.
class RecordBuilder {
public:
    RecordBuilder(const std::string &cellHead, size_t padding) : page_(padding, '\0')
    {
        page_ += cellHead;
        record_.setPageNumber(7);
        record_.setRecordSkippedHead(
            RecordSkippedHead::parse(&page_[0], static_cast<unsigned>(page_.size())));
    }
    RecordBuilder &integer(const std::string &name, long long value)
    {
        record_.add(std::make_shared<FieldValue>(7, next_++, name, 6, 0, 8, value));
        return *this;
    }
    RecordBuilder &text(const std::string &name, const std::string &value)
    {
        long long type = static_cast<long long>(value.size()) * 2 + 13;
        record_.add(std::make_shared<FieldValue>(7, next_++, name, type, 0,
                                                 static_cast<unsigned>(value.size()), value, false));
        return *this;
    }
    RecordBuilder &null(const std::string &name)
    {
        record_.add(std::make_shared<FieldValue>(7, next_++, name));
        return *this;
    }
    const Record &get() const { return record_; }

private:
    std::string page_;
    Record record_;
    unsigned next_ = 1;
};

// Payload size 0x40, rowid 5, header size 3, first serial type 0.
const std::string FULL_HEAD("\x40\x05\x03\x00", 4);
// What a freeblock header leaves: no rowid in front of the header.
const std::string CUT_HEAD("\x03\x00", 2);

} // namespace

TEST(SmsHandleTest, TranslateFillsWhatTheRecordHolds)
{
    RecordBuilder builder(FULL_HEAD, 40);
    builder.text("ID", "+86138" + EMOJI).null("service").text("uncanonicalized_id", "138");
    auto handle = SmsHandle::translate(builder.get());

    EXPECT_EQ(handle->getObtainWay(), Entity::OBTAIN_WAY_SEEKED);
    EXPECT_EQ(handle->getDeletedStatus(), Entity::DELETED_STATUS_UNKNOWN);
    EXPECT_TRUE(handle->hasPageNumber());
    EXPECT_EQ(handle->getPageNumber(), 7u);
    EXPECT_EQ(handle->getPageOffset(), 40u);
    EXPECT_EQ(handle->getHandleId(), 5);
    // Handle texts stay as carved, emoji included.
    EXPECT_EQ(handle->getId(), "+86138" + EMOJI);
    EXPECT_EQ(handle->getUncanonicalizedId(), "138");
    // No value under the name: valid and null.
    EXPECT_TRUE(handle->isValid(1ULL << 3));
    EXPECT_TRUE(handle->isNull(1ULL << 3));
    // A value of storage class NULL: neither valid nor null.
    EXPECT_FALSE(handle->isValid(1ULL << 4));
    EXPECT_FALSE(handle->isNull(1ULL << 4));
    EXPECT_FALSE(handle->hasRcHandleId());
}

TEST(SmsHandleTest, NoRowidInTheHeadLeavesHandleIdUnset)
{
    RecordBuilder builder(CUT_HEAD, 0);
    builder.text("id", "10086");
    auto handle = SmsHandle::translate(builder.get());
    EXPECT_FALSE(handle->hasHandleId());
    EXPECT_FALSE(handle->hasPageOffset());
    EXPECT_TRUE(handle->hasPageNumber());
    EXPECT_EQ(handle->getId(), "10086");
}

TEST(SmsMessageTest, TranslateWashesTextsAndKeepsDateWidth)
{
    RecordBuilder builder(FULL_HEAD, 40);
    builder.text("guid", "G-1")
        .text("text", "hi " + EMOJI + "你好")
        .integer("handle_id", 0x100000002LL)
        .integer("date", 600000000000000000LL)
        .integer("date_read", 600000000123456789LL)
        .integer("is_read", 0x100000001LL)
        .text("is_sent", "1")
        .null("subject");
    auto message = SmsMessage::translate(builder.get());

    EXPECT_EQ(message->getObtainWay(), Entity::OBTAIN_WAY_SEEKED);
    EXPECT_EQ(message->getRowId(), 5);
    EXPECT_EQ(message->getPageOffset(), 40u);
    EXPECT_EQ(message->getPageNumber(), 7u);
    EXPECT_EQ(message->getGuid(), "G-1");
    EXPECT_EQ(message->getText(), "hi " + EMOJI + "你好"); // the emoji is a character of its own
    EXPECT_EQ(message->getHandleId(), 0x100000002LL);
    EXPECT_EQ(message->getDate(), 600000000000000000LL);
    EXPECT_EQ(message->getDateRead(), 600000000123456789LL);
    EXPECT_EQ(message->getIsRead(), 1); // 32-bit fields keep the low half
    EXPECT_FALSE(message->isValid(1ULL << 28)); // is_sent holds text
    EXPECT_FALSE(message->isValid(1ULL << 6));  // subject holds NULL
    EXPECT_TRUE(message->isValid(1ULL << 7));   // country is missing
    EXPECT_TRUE(message->isNull(1ULL << 7));
    // Columns that carving never fills stay unset even when missing.
    EXPECT_FALSE(message->isValid(1ULL << 4));
    EXPECT_FALSE(message->isValid(1ULL << 40));
    EXPECT_EQ(message->getRcSmsId(), 0);
}

TEST(SmsMessageTest, NoRowidInTheHeadLeavesRowIdUnset)
{
    RecordBuilder builder(CUT_HEAD, 0);
    builder.text("text", "x").integer("handle_id", 1);
    auto message = SmsMessage::translate(builder.get());
    EXPECT_FALSE(message->hasRowId());
    EXPECT_TRUE(message->hasPageNumber());
}

TEST(SmsMessageTest, FreshRowsAndSetters)
{
    SmsMessage message(Entity::OBTAIN_WAY_QUERIED);
    EXPECT_EQ(message.getValidFlags(), 0u);
    EXPECT_EQ(message.getDate(), 0);
    EXPECT_EQ(message.getText(), "");
    EXPECT_EQ(message.getAttributedBody(), nullptr);

    message.setRcSmsId(9);
    EXPECT_EQ(message.getValidFlags(), 0u);
    message.setNullValue(1ULL << 2);
    EXPECT_FALSE(message.hasText());
    message.setText("back");
    EXPECT_TRUE(message.hasText());
    message.setMessageSource(3);
    EXPECT_EQ(message.getValidFlags(), (1ULL << 2) | (1ULL << 50));
}

TEST(SmsEntityPrintTest, WritesFieldsWithValuesAndTheStatus)
{
    SmsHandle handle(Entity::OBTAIN_WAY_SEEKED);
    handle.setDeletedStatus(5);
    handle.setPageNumber(3);
    handle.setHandleId(12);
    handle.setRcHandleId(1);
    handle.setNullValue(1ULL << 3);
    std::ostringstream handleText;
    handleText << handle;
    EXPECT_EQ(handleText.str(), "PageNumber: 3\nStatus: \nHandleId: 12\n");

    SmsMessage message(Entity::OBTAIN_WAY_SEEKED);
    message.setDeletedStatus(Entity::DELETED_STATUS_DELETED);
    message.setPageOffset(8);
    message.setText("hello");
    message.setDate(-5);
    message.setMessageSource(2);
    message.setAttributedBody(std::shared_ptr<char>(new char[1], std::default_delete<char[]>()));
    std::ostringstream messageText;
    messageText << message;
    EXPECT_EQ(messageText.str(), "Status: Deleted\nText: hello\nDate: -5\nMessageSource: 2\n");
}
