// The pieces of sw that judge untrusted bytes: contact blobs, carved rows,
// chat-room prefixes, and the progress file the caller polls.
#include "ChatCarver.h"
#include "ChatMessage.h"
#include "ProgressFile.h"
#include "ProtoFields.h"
#include "TempDir.h"
#include "WeChatFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;

TEST(SwParts, ContactBlobsAreReadUpToTheirFirstBadField)
{
    const std::string good = swtest::protoMessage({{1, "Alice"}, {3, "Ally"}});
    struct Case {
        const char *name;
        std::string bytes;
        std::string nick, remark;
    };
    const std::vector<Case> cases = {
        {"whole message", good, "Alice", "Ally"},
        {"length past the end", good + "\x2a\x7f" + "abc", "Alice", "Ally"},
        {"cut varint", std::string("\x0a\x05" "Alice\x1a\x80", 9), "Alice", ""},
        {"group wire type", std::string("\x0b") + good, "", ""},
        {"huge length", std::string("\x0a\xff\xff\xff\xff\x0f", 6) + "x", "", ""},
        {"empty", "", "", ""},
    };
    for (const Case &c : cases) {
        sw::ProtoFields fields(c.bytes);
        EXPECT_EQ(fields.text(1), c.nick) << c.name;
        EXPECT_EQ(fields.text(3), c.remark) << c.name;
    }
    EXPECT_EQ(sw::ProtoFields(std::string("\x08\x96\x01", 3)).number(1), 150);
}

TEST(SwParts, ChatRoomPrefixNamesTheMemberOfReceivedMessagesOnly)
{
    struct Case {
        std::string text;
        std::optional<long long> des;
        std::string member;
    };
    const std::vector<Case> cases = {
        {"wxid_bob0002:\nhello", 1, "wxid_bob0002"},
        {"wxid_bob0002:\nhello", std::nullopt, "wxid_bob0002"},
        {"wxid_bob0002:\nhello", 0, ""},
        {"plain text", 1, ""},
        {"two words:\nhello", 1, ""},
        {":\nhello", 1, ""},
        {std::string(70, 'a') + ":\nhello", 1, ""},
    };
    for (const Case &c : cases) {
        sw::ChatMessage message;
        message.message = c.text;
        message.des = c.des;
        EXPECT_EQ(sw::memberPrefixOf(message), c.member) << c.text;
    }
}

namespace {

const long long INT32_SERIAL = 4;

std::shared_ptr<FieldValue> integer(unsigned index, const char *name, long long value)
{
    return std::make_shared<FieldValue>(1u, index, name, INT32_SERIAL, 0u, 4u, value);
}

// A carved chat record of the WeChat schema with the given values.
Record carvedRecord(long long time, const std::string &text, long long type, long long des, bool partial = false)
{
    Record record;
    record.add(integer(0, "TableVer", 1));
    record.add(std::make_shared<FieldValue>(1u, 1u, "MesLocalID", 0LL, 0u, 0u, 0LL));
    record.add(integer(2, "MesSvrID", 77));
    record.add(integer(3, "CreateTime", time));
    record.add(std::make_shared<FieldValue>(1u, 4u, "Message", static_cast<long long>(13 + 2 * text.size()), 0u,
                                            static_cast<unsigned>(text.size()), text, partial));
    record.add(integer(5, "Status", 2));
    record.add(integer(6, "ImgStatus", 0));
    record.add(integer(7, "Type", type));
    record.add(integer(8, "Des", des));
    return record;
}

} // namespace

TEST(SwParts, CarvedRowsNeedPlausibleValues)
{
    const long long now = 1600000000;
    struct Case {
        const char *name;
        Record record;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"plausible", carvedRecord(now, "hello", 1, 0), true},
        {"time before WeChat", carvedRecord(1000, "hello", 1, 0), false},
        {"time after 2100", carvedRecord(5000000000LL, "hello", 1, 0), false},
        {"type 0", carvedRecord(now, "hello", 0, 0), false},
        {"direction 2", carvedRecord(now, "hello", 1, 2), false},
        {"text cut short", carvedRecord(now, "hello", 1, 0, true), false},
        {"broken UTF-8", carvedRecord(now, "hel\xC3(lo", 1, 0), false},
        {"zero byte in text", carvedRecord(now, std::string("he\0lo", 5), 1, 0), false},
        {"no columns", Record(), false},
    };
    for (const Case &c : cases) {
        sw::ChatMessage message;
        EXPECT_EQ(sw::translateCarved(c.record, message), c.accepted) << c.name;
    }
    sw::ChatMessage message;
    ASSERT_TRUE(sw::translateCarved(carvedRecord(now, "hello", 49, 1), message));
    EXPECT_EQ(message.createTime, now);
    EXPECT_EQ(message.message, "hello");
    EXPECT_EQ(message.mesSvrId, 77);
    EXPECT_EQ(message.type, 49);
    EXPECT_EQ(message.des, 1);
}

TEST(SwParts, ProgressFileNeverGoesBackAndEndsAtHundred)
{
    testsupport::TempDir work;
    const std::string path = work.file("target.sqlite.pg");
    sw::ProgressFile progress(path);
    progress.report(37.9);
    EXPECT_EQ(testsupport::readFile(path), "37");
    progress.report(20);
    EXPECT_EQ(testsupport::readFile(path), "37");
    progress.complete();
    EXPECT_EQ(testsupport::readFile(path), "100");
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());
}

TEST(SwParts, ProgressFileNeverWritesThroughWhatLiesAtItsTemporaryName)
{
    testsupport::TempDir work;
    const std::string path = work.file("target.sqlite.pg");
    const std::string victim = work.file("victim");
    testsupport::writeFile(victim, "precious");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to another file" : "a stale file");
        if (link)
            std::filesystem::create_symlink(victim, path + ".tmp");
        else
            testsupport::writeFile(path + ".tmp", "stale");
        sw::ProgressFile progress(path);
        progress.report(link ? 5 : 6);
        EXPECT_EQ(testsupport::readFile(victim), "precious");
        EXPECT_EQ(testsupport::readFile(path), link ? "5" : "6");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".tmp")));
    }
}

TEST(SwParts, EachCarvedMessageIsKeptOncePerPlaceInItsMostFrequentForm)
{
    auto carved = [](const std::string &text, long long time) {
        sw::CarvedMessage found;
        found.message.createTime = time;
        found.message.message = text;
        found.message.type = 1;
        found.message.des = 1;
        return found;
    };
    const std::vector<sw::CarvedMessage> found = {
        carved("see you at noon, bring the map?", 100), // last byte overwritten by a later cell
        carved("see you at noon, bring the map!", 100),
        carved("see you at noon, bring the map!", 100),
        carved("see you at noon, bring the map!", 100), // the same in another chat
        carved("see you at noon, bring the map!", 200), // another message with the same text
        carved("ok", 300),
        carved("ok", 300),
    };
    const std::vector<int> places = {0, 0, 0, 1, 0, -1, -1};
    EXPECT_EQ(sw::keepOncePerPlace(found, places), (std::vector<size_t>{1, 3, 4, 5}));
}
