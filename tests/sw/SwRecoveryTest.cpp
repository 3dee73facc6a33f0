// The sw program on a WeChat account whose rows were partly deleted: what
// the result database holds, read with the WeChat reader's own queries.
#include "ContactBook.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WeChatFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using swtest::FixtureMessage;
using swtest::WeChatAccountFixture;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

const char *const READ_FRIENDS =
    "SELECT WC_Friend.rcFriendId, WC_Friend.validFlag, WC_Friend.obtainWay, WC_Friend.wcFriend, "
    "WC_Friend.deduceFriendType, WC_Friend.usrName, WC_Friend.nickName, WC_Friend.mobilePhone, WC_Friend.sex, "
    "WC_Friend.fullPY, WC_Friend.lastChatTime, WC_Friend.headImgUrl, WC_Friend.headImgHDUrl, WC_Friend.conRemark, "
    "WC_Friend.chatNum, WC_Friend.rcChatNum, WC_Friend.country, WC_Friend.province, WC_Friend.city, "
    "WC_Friend.sign FROM WC_Friend";
const char *const READ_LOST =
    "SELECT WC_LostFriendChat.rcChatId, WC_LostFriendChat.validFlag, WC_LostFriendChat.obtainWay, "
    "WC_LostFriendChat.pageNumber, WC_LostFriendChat.taggedUserName, WC_LostFriendChat.fromUserName, "
    "WC_LostFriendChat.tableVer, WC_LostFriendChat.mesLocalId, WC_LostFriendChat.mesSvrId, "
    "WC_LostFriendChat.created, WC_LostFriendChat.message, WC_LostFriendChat.status, "
    "WC_LostFriendChat.imgStatus, WC_LostFriendChat.type, WC_LostFriendChat.des FROM WC_LostFriendChat "
    "ORDER BY WC_LostFriendChat.created ASC";

// The reader's query of one contact's messages, as it builds it.
std::string readChat(const std::string &rcFriendId)
{
    return "SELECT WC_ChatRoom.rcFriendId, WC_ChatRoom.deduceType, WC_ChatRoom.rcChatId, WC_Chat.validFlag, "
           "WC_Chat.obtainWay, WC_Chat.createTime, WC_Chat.message, WC_Chat.status, WC_Chat.imgStatus, "
           "WC_Chat.type, WC_Chat.taggedUserName, WC_Chat.des, WC_Chat.mesLocalId FROM WC_Chat "
           "INNER JOIN WC_ChatRoom ON WC_ChatRoom.rcChatId = WC_Chat.rcChatId WHERE WC_ChatRoom.rcFriendId = '" +
           rcFriendId + "' ORDER BY createTime ASC";
}

std::vector<std::string> split(const std::string &row)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
        cells.push_back(row.substr(start, bar - start));
    cells.push_back(row.substr(start));
    return cells;
}

// WC_Friend rows by user name, or by nickname when the user name is empty.
std::map<std::string, std::vector<std::string>> friendsOf(const std::string &result)
{
    std::map<std::string, std::vector<std::string>> friends;
    for (const std::string &row : swtest::queryRows(result, READ_FRIENDS)) {
        std::vector<std::string> cells = split(row);
        if (cells.size() == 20)
            friends[cells[5].empty() ? cells[6] : cells[5]] = cells;
    }
    return friends;
}

// "obtainWay|createTime|type|des|taggedUserName|message" of each message of
// the contact, oldest first.
std::vector<std::string> messagesOf(const std::string &result, const std::string &rcFriendId)
{
    std::vector<std::string> messages;
    for (const std::string &row : swtest::queryRows(result, readChat(rcFriendId))) {
        std::vector<std::string> c = split(row); // the fixture's texts hold no '|'
        messages.push_back(c[4] + "|" + c[5] + "|" + c[9] + "|" + c[11] + "|" + c[10] + "|" + c[6]);
    }
    return messages;
}

std::string expected(int way, const FixtureMessage &m, const std::string &tagged)
{
    return std::to_string(way) + "|" + std::to_string(m.createTime) + "|" + std::to_string(m.type) + "|" +
           std::to_string(m.des) + "|" + tagged + "|" + m.text;
}

} // namespace

TEST(SwRecovery, ResultHoldsEveryLiveAndSurvivingDeletedMessageWithCounts)
{
    TempDir work;
    WeChatAccountFixture account(work.path());
    const auto inputs = swtest::snapshot(work.path());

    ASSERT_EQ(swtest::runSwOn(work.path(), 1), 0);

    EXPECT_EQ(readFile(work.file("target.sqlite.pg")), "100");
    auto after = swtest::snapshot(work.path());
    EXPECT_EQ(after.size(), inputs.size() + 2) << "only target.sqlite.db and target.sqlite.pg are added";
    for (const auto &input : inputs)
        EXPECT_EQ(after[input.first], input.second) << input.first << " was changed";

    const std::string result = work.file("target.sqlite.db");
    auto friends = friendsOf(result);
    const std::string nobody = "未知联系人-" + sw::md5Hex(WeChatAccountFixture::NOBODY);
    const std::string keys[] = {WeChatAccountFixture::FRIEND, WeChatAccountFixture::ROOM,
                                WeChatAccountFixture::STRANGER, nobody};
    for (size_t i = 0; i < account.chats.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        const swtest::FixtureChat &chat = account.chats[i];
        ASSERT_TRUE(friends.count(keys[i]));
        const std::vector<std::string> &row = friends[keys[i]];
        long long last = 0;
        std::vector<std::string> want;
        for (int way : {1, 2}) {
            for (const FixtureMessage &m : way == 1 ? chat.live : chat.deleted) {
                bool member = i == 1 && m.des == 1;
                want.push_back(expected(way, m, member ? WeChatAccountFixture::MEMBER : ""));
                last = std::max(last, m.createTime);
            }
        }
        std::vector<std::string> got = messagesOf(result, row[0]);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "a deleted message whose text spilled to freed pages is left out, not garbled";
        EXPECT_EQ(row[14], std::to_string(chat.live.size() + chat.deleted.size())) << "chatNum";
        EXPECT_EQ(row[15], std::to_string(chat.deleted.size())) << "rcChatNum";
        EXPECT_EQ(row[10], std::to_string(last)) << "lastChatTime";
    }

    // Contacts come with their names, pictures and profile; those without
    // chats are listed too.
    EXPECT_EQ(friends[WeChatAccountFixture::FRIEND][6], "李雷");
    EXPECT_EQ(friends[WeChatAccountFixture::FRIEND][9], "lilei");
    EXPECT_EQ(friends[WeChatAccountFixture::FRIEND][11], "http://head.example/alice/132");
    EXPECT_EQ(friends[WeChatAccountFixture::FRIEND][8], "2");
    EXPECT_EQ(friends[WeChatAccountFixture::FRIEND][16] + friends[WeChatAccountFixture::FRIEND][18] +
                  friends[WeChatAccountFixture::FRIEND][19],
              "CNShanghai生活明朗，万物可爱");
    EXPECT_EQ(friends[WeChatAccountFixture::MEMBER][13], "梅梅");
    EXPECT_EQ(friends[WeChatAccountFixture::OFFICIAL][14], "0");
    EXPECT_EQ(friends[WeChatAccountFixture::STRANGER][6], WeChatAccountFixture::STRANGER);

    // The dropped chat's rows belong to no table any more: they are lost
    // messages, with their page and time.
    std::vector<std::string> lost = swtest::queryRows(result, READ_LOST);
    std::vector<std::string> droppedTexts;
    for (const FixtureMessage &m : account.dropped)
        droppedTexts.push_back(m.text);
    EXPECT_GE(lost.size(), account.dropped.size() * 9 / 10);
    for (const std::string &row : lost) {
        std::vector<std::string> c = split(row);
        ASSERT_EQ(c.size(), 15u) << row;
        EXPECT_NE(c[3], "<null>");
        EXPECT_EQ(c[9].substr(0, 2), "20");
        EXPECT_NE(std::find(droppedTexts.begin(), droppedTexts.end(), c[10]), droppedTexts.end()) << c[10];
    }
}

TEST(SwRecovery, ThreadCountLeavesTheResultUnchanged)
{
    TempDir work;
    WeChatAccountFixture account(work.path());
    const std::string result = work.file("target.sqlite.db");
    const std::string everything =
        "SELECT * FROM WC_Chat JOIN WC_ChatRoom USING (rcChatId) ORDER BY rcChatId, createTime, message";

    ASSERT_EQ(swtest::runSwOn(work.path(), 1), 0);
    std::vector<std::string> one = swtest::queryRows(result, everything);
    std::vector<std::string> lostOne = swtest::queryRows(result, READ_LOST);
    ASSERT_EQ(swtest::runSwOn(work.path(), 4), 0);

    EXPECT_EQ(swtest::queryRows(result, everything), one);
    EXPECT_EQ(swtest::queryRows(result, READ_LOST), lostOne);
    EXPECT_EQ(readFile(work.file("target.sqlite.pg")), "100");
}
