#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqliteFixture.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "wchat_account.h"

using commom::details::wchat_account;
using testsupport::SqlValue;

namespace {

const testsupport::WchatIdentity IDENTITY{"wxid_owner", "主人", "13800000000", "extra",
                                          "http://wx.qlogo.cn/mmhead/owner/132"};

std::unique_ptr<wchat_account> accountWith(std::map<std::string, std::string> sessionFiles = {})
{
    return std::make_unique<wchat_account>("", "", "", wchat_account_info{}, "Documents/key", "",
                                           std::move(sessionFiles));
}

TEST(WchatSettingsArchive, ReadsTheIdentityAtItsStringPositions)
{
    testsupport::TempDir dir;
    struct Case {
        const char *name;
        std::string bytes;
        bool parsed;
        wchat_account_info info;
    };
    const testsupport::WchatIdentity noUrl{"wxid_a", "a", "1", "x", ""};
    const Case cases[] = {
        {"whole identity", testsupport::wchatSettingsArchive(IDENTITY), true,
         {"wxid_owner", "主人", "13800000000", "extra", "http://wx.qlogo.cn/mmhead/owner/132"}},
        {"no head-image address", testsupport::wchatSettingsArchive(noUrl), true, {"wxid_a", "a", "1", "x", ""}},
        {"fewer than twelve strings", testsupport::wchatSettingsArchive(noUrl, 6), true, {"wxid_a", "a", "1", "", ""}},
        {"not a binary property list", "<?xml version=\"1.0\"?><plist><array/></plist>", false, {}},
        {"damaged binary property list", "bplist00" + std::string(40, '\x7f'), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(dir.file("mmsetting.archive"), c.bytes);
        wchat_account_info info;
        EXPECT_EQ(c.parsed, wchat_account::get_wchat_info(dir.file("mmsetting.archive"), info));
        EXPECT_EQ(c.info.usrName, info.usrName);
        EXPECT_EQ(c.info.nickName, info.nickName);
        EXPECT_EQ(c.info.mobilePhone, info.mobilePhone);
        EXPECT_EQ(c.info.extraText, info.extraText);
        EXPECT_EQ(c.info.headImgUrl, info.headImgUrl);
    }
    wchat_account_info info;
    EXPECT_FALSE(wchat_account::get_wchat_info(dir.file("missing.archive"), info));
}

TEST(WchatHeadImage, TheUserNameNamesAFileOnlyWhenItIsOneSafePathComponent)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"wxid_owner", "wxid_owner.png"}, {"", ""},   {".", ""},          {"..", ""},
        {"../../etc/x", ""},              {"a/b", ""}, {"a\\b", ""}, {std::string("a\0b", 3), ""},
    };
    for (const auto &c : cases) {
        wchat_account_info info;
        info.usrName = c.first;
        EXPECT_EQ(c.second, wchat_account::own_headimg_file_name(info)) << c.first;
    }
}

TEST(WchatSessions, FirstFileByPathNamesTheUserAndTheTextIsEscaped)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("b"), testsupport::sessionCacheFile("wxid_a", "second"));
    testsupport::writeFile(dir.file("a"), testsupport::sessionCacheFile("wxid_a", "a<b>\"\n & \r"));
    testsupport::writeFile(dir.file("c"), testsupport::sessionCacheFile("", "nameless"));
    testsupport::writeFile(dir.file("d"), testsupport::sessionCacheFile("wxid_d", "d"));
    auto account = accountWith({{dir.file("b"), "session/data/b"},
                                {dir.file("a"), "session/data/a"},
                                {dir.file("c"), "session/data/c"},
                                {dir.file("gone"), "session/data/gone"},
                                {dir.file("d"), "session/data/d"}});
    account->session();
    ASSERT_EQ(2u, account->sessions.size());
    EXPECT_EQ("a&lt;b&gt;&quot; & \r", account->sessions["wxid_a"].content);
    EXPECT_EQ("d", account->sessions["wxid_d"].content);
}

class WchatListsTest : public ::testing::Test {
protected:
    void SetUp() override { db.exec(testsupport::WCHAT_RESULT_SCHEMA); }
    void addContact(long long id, const std::string &usrName, const std::string &nickName, long long chatNum,
                    long long rcChatNum)
    {
        testsupport::addWchatFriend(db, {SqlValue::of(id), SqlValue::text(usrName), SqlValue::text(nickName),
                                         SqlValue::of(chatNum), SqlValue::of(rcChatNum), SqlValue::of(1LL),
                                         SqlValue::text("py" + usrName), SqlValue::text("sign")});
    }
    std::unique_ptr<wchat_account> analyzed(const std::vector<std::string> &sessionUsers = {})
    {
        db.close();
        std::map<std::string, std::string> files;
        for (const std::string &user : sessionUsers) {
            testsupport::writeFile(dir.file(user), testsupport::sessionCacheFile(user, "hi"));
            files.emplace(dir.file(user), "session/data/" + user);
        }
        auto account = accountWith(files);
        account->target_db_path = dir.file("target.sqlite.db");
        account->session();
        account->analyze();
        return account;
    }
    static std::vector<int> ids(const std::vector<WchatDataItem> &rows)
    {
        std::vector<int> out;
        for (const auto &row : rows)
            out.push_back(row.id);
        return out;
    }

    testsupport::TempDir dir;
    testsupport::SqliteFixture db{dir.file("target.sqlite.db"), 4096};
};

TEST_F(WchatListsTest, RowsGoToTheirListsByUserNameInCountOrder)
{
    addContact(1, "wxid_a", "A", 12, 3);
    addContact(2, "wxid_b", "B", 5, 0);
    addContact(3, "gh_news@chatroom", "News", 7, 0);
    addContact(4, "123@chatroom", "Room", 9, 1);
    addContact(5, "wxid_c", "C", 30, 0);
    const auto account = analyzed({"wxid_b", "wxid_nobody"});

    std::vector<WchatDataItem> friends, chatrooms, ghs, unknowns{WchatDataItem{}};
    account->list_friends(friends);
    account->list_chatrooms(chatrooms);
    account->list_ghs(ghs);
    account->list_unknowns(unknowns);
    EXPECT_EQ((std::vector<int>{5, 1, 2}), ids(friends));
    EXPECT_EQ((std::vector<int>{4}), ids(chatrooms));
    EXPECT_EQ((std::vector<int>{3}), ids(ghs));
    EXPECT_TRUE(unknowns.empty());

    EXPECT_EQ("A", friends[1].name);
    EXPECT_EQ("12(3)", friends[1].count);
    EXPECT_TRUE(friends[1].hasDeleted);
    EXPECT_EQ("pywxid_a", friends[1].pinyin);
    EXPECT_EQ("sign", friends[1].sign);
    EXPECT_EQ("1970-01-01 08:00:01", friends[1].time);
    EXPECT_EQ(12, friends[1].msgCount);
    // A conversation of the session cache counts as one recovered message.
    EXPECT_EQ("6(1)", friends[2].count);
    EXPECT_TRUE(friends[2].hasDeleted);
    EXPECT_EQ("30", friends[0].count);
    EXPECT_FALSE(friends[0].hasDeleted);

    ASSERT_NE(nullptr, account->get_friend_detail("wxid_a"));
    EXPECT_EQ(1, account->get_friend_detail("wxid_a")->rcFriendId);
    EXPECT_EQ(nullptr, account->get_friend_detail("wxid_nobody"));
}

TEST_F(WchatListsTest, UnknownContactsAndLostMessagesMakeOneRowAfterTheFriends)
{
    addContact(1, "wxid_a", "A", 2, 0);
    addContact(2, "wxid_u1", "未知联系人-1", 4, 1);
    addContact(3, "wxid_u2", "未知联系人-2", 6, 2);
    for (int i = 0; i < 10; ++i)
        testsupport::addWchatLostMessage(db, SqlValue::of(1LL), SqlValue::text("2020"), "lost");
    const auto account = analyzed();

    std::vector<WchatDataItem> friends;
    account->list_friends(friends);
    ASSERT_EQ((std::vector<int>{1, -1}), ids(friends));
    const WchatDataItem &unknown = friends.back();
    EXPECT_EQ("未知联系人", unknown.name);
    // Its page shows the unknown contacts' live messages as live.
    EXPECT_EQ("20(13)", unknown.count);
    EXPECT_EQ("weizhilianxiren", unknown.pinyin);
    EXPECT_EQ(20, unknown.msgCount);
    EXPECT_TRUE(unknown.hasDeleted);
    EXPECT_EQ(2u, account->unknown_contacts.size());
    EXPECT_EQ(10u, account->lost_msgs.size());
}

TEST_F(WchatListsTest, UnknownRowOfLiveMessagesOnlyIsNotMarkedRecovered)
{
    addContact(2, "wxid_u1", "未知联系人-1", 5, 0);
    const auto account = analyzed();
    std::vector<WchatDataItem> friends;
    account->list_friends(friends);
    ASSERT_EQ((std::vector<int>{-1}), ids(friends));
    EXPECT_EQ("5", friends[0].count);
    EXPECT_FALSE(friends[0].hasDeleted);
}

TEST_F(WchatListsTest, NoUnknownRowWithoutUnknownsAndNoListsWithoutADatabase)
{
    addContact(1, "wxid_a", "A", 2, 0);
    const auto account = analyzed();
    std::vector<WchatDataItem> friends;
    account->list_friends(friends);
    EXPECT_EQ((std::vector<int>{1}), ids(friends));

    auto empty = accountWith();
    empty->target_db_path = dir.file("none.db");
    empty->analyze();
    empty->list_friends(friends);
    EXPECT_TRUE(friends.empty());
}

} // namespace
