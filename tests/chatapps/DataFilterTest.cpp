#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderFixtures.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "data_filter.h"

using testsupport::SqlValue;

namespace {

const int64_t NO_ERROR = 0;

class WchatResultDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<testsupport::SqliteFixture>(path, 4096);
        db->exec(testsupport::WCHAT_RESULT_SCHEMA);
    }
    // Closes the fixture so that the readers see every row.
    std::string finished()
    {
        db->close();
        return path;
    }
    void addFriend(SqlValue id, SqlValue nickName, SqlValue lastChatTime = SqlValue::null(),
                   SqlValue chatNum = SqlValue::of(3LL))
    {
        testsupport::addWchatFriend(*db, {id, SqlValue::text("wxid_" + nickName.bytes), nickName, chatNum,
                                          SqlValue::null(), lastChatTime, SqlValue::text("py"), SqlValue::null()});
    }

    testsupport::TempDir dir;
    std::string path = dir.file("target.sqlite.db");
    std::unique_ptr<testsupport::SqliteFixture> db;
};

TEST_F(WchatResultDbTest, FriendsNeedAnIntegerIdAndANickname)
{
    addFriend(SqlValue::of(1LL), SqlValue::text("one"));
    addFriend(SqlValue::of(2LL), SqlValue::null());
    addFriend(SqlValue::of(3LL), SqlValue::text(""));
    addFriend(SqlValue::null(), SqlValue::text("no id"));
    addFriend(SqlValue::text("id4"), SqlValue::text("text id"));
    addFriend(SqlValue::of(5LL), SqlValue::text("earlier"));
    addFriend(SqlValue::of(5LL), SqlValue::text("later"), SqlValue::null(), SqlValue::null());
    std::map<int, wc_friend_detail> friends;
    ASSERT_EQ(NO_ERROR, data_filter::get_wchat_allfriends(finished(), friends));
    ASSERT_EQ(2u, friends.size());
    EXPECT_EQ("one", friends[1].nickName);
    EXPECT_EQ("wxid_one", friends[1].usrName);
    EXPECT_EQ(3, friends[1].chatNum);
    EXPECT_EQ("later", friends[5].nickName);
    EXPECT_EQ(0, friends[5].chatNum);
    EXPECT_EQ(0, friends[5].rcChatNum);
}

TEST_F(WchatResultDbTest, LastChatTimeIsShownInUtcPlus8WhateverTheZone)
{
    testsupport::ScopedTimeZone zone("America/New_York");
    const int64_t max = std::numeric_limits<int64_t>::max();
    const std::vector<std::pair<SqlValue, std::string>> cases = {
        {SqlValue::of(1LL), "1970-01-01 08:00:01"},
        {SqlValue::of(1700000000LL), "2023-11-15 06:13:20"},
        {SqlValue::of(0LL), ""},
        {SqlValue::of(-5LL), ""},
        {SqlValue::null(), ""},
        {SqlValue::text("yesterday"), ""},
        // Carved rows hold times far beyond any calendar the C library breaks down.
        {SqlValue::of(static_cast<long long>(max)), ""},
        {SqlValue::of(static_cast<long long>(max - 28800)), ""},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        addFriend(SqlValue::of(static_cast<long long>(i)), SqlValue::text("f" + std::to_string(i)), cases[i].first);
    std::map<int, wc_friend_detail> friends;
    ASSERT_EQ(NO_ERROR, data_filter::get_wchat_allfriends(finished(), friends));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].second, friends[static_cast<int>(i)].lastChatTimeText) << "case " << i;
}

TEST_F(WchatResultDbTest, FriendRecordsJoinTheirChatsOldestFirst)
{
    testsupport::addWchatChat(*db, 1, 10, SqlValue::of(300LL), SqlValue::of(1LL), "live late");
    testsupport::addWchatChat(*db, 1, 11, SqlValue::of(1LL), SqlValue::of(2LL), "recovered early",
                              SqlValue::null(), SqlValue::null());
    testsupport::addWchatChat(*db, 1, 12, SqlValue::null(), SqlValue::of(1LL), "no time");
    testsupport::addWchatChat(*db, 2, 20, SqlValue::of(5LL), SqlValue::of(0x301LL), "other contact");
    const std::string path = finished();

    std::vector<wc_msg_detail> records;
    ASSERT_EQ(NO_ERROR, data_filter::get_wchat_friend_records(path, 1, records, false));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("no time", records[0].message);
    EXPECT_EQ(0, records[0].createTime);
    EXPECT_EQ("recovered early", records[1].message);
    EXPECT_EQ(28801, records[1].createTime);
    EXPECT_EQ(1, records[1].type);
    EXPECT_EQ(2, records[1].des);
    EXPECT_EQ(2, records[1].obtainWay);
    EXPECT_EQ(1, records[2].deduceType);
    EXPECT_EQ(100, records[2].mesLocalId);

    // A second contact's messages follow the first's in the same vector.
    ASSERT_EQ(NO_ERROR, data_filter::get_wchat_friend_records(path, 2, records, false));
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(2, records[3].rcFriendId);
    EXPECT_EQ(1, records[3].obtainWay);

    std::vector<wc_msg_detail> live;
    ASSERT_EQ(NO_ERROR, data_filter::get_wchat_friend_records(path, 1, live, true));
    ASSERT_EQ(2u, live.size());
    EXPECT_EQ("no time", live[0].message);
    EXPECT_EQ("live late", live[1].message);
}

TEST_F(WchatResultDbTest, LostMessagesNeedAPageNumberAndSortByCreatedText)
{
    testsupport::addWchatLostMessage(*db, SqlValue::of(4LL), SqlValue::text("2021-03-01 10:00:00"), "b");
    testsupport::addWchatLostMessage(*db, SqlValue::null(), SqlValue::text("2020-01-01 00:00:00"), "no page");
    testsupport::addWchatLostMessage(*db, SqlValue::of(5LL), SqlValue::null(), "no time");
    testsupport::addWchatLostMessage(*db, SqlValue::of(6LL), SqlValue::text("2019-12-31 23:59:59"), "a",
                                     SqlValue::of(49LL), SqlValue::of(1LL));
    std::vector<wc_lost_friend_msg> msgs;
    ASSERT_EQ(NO_ERROR, data_filter::get_wchat_lostfriendmsgs(finished(), msgs));
    ASSERT_EQ(3u, msgs.size());
    EXPECT_EQ("no time", msgs[0].message);
    EXPECT_EQ("", msgs[0].created);
    EXPECT_EQ("a", msgs[1].message);
    EXPECT_EQ(49, msgs[1].type);
    EXPECT_EQ("b", msgs[2].message);
    EXPECT_EQ(0, msgs[2].type);
    EXPECT_EQ(0, msgs[2].des);
    EXPECT_EQ(4, msgs[2].pageNumber);
    EXPECT_EQ("wxid_lost", msgs[2].fromUserName);
}

TEST(WchatResultDb, AMissingOrUnfinishedDatabaseFailsEveryReaderAndIsLeftAlone)
{
    testsupport::TempDir dir;
    const std::string missing = dir.file("target.sqlite.db");
    const std::string partial = dir.file("partial.db");
    testsupport::writeFile(partial, testsupport::databaseBytes("CREATE TABLE WC_Friend (rcFriendId INTEGER);"));
    for (const std::string &path : {missing, partial}) {
        SCOPED_TRACE(path);
        std::map<int, wc_friend_detail> friends;
        std::vector<wc_lost_friend_msg> lost;
        std::vector<wc_msg_detail> records;
        EXPECT_NE(NO_ERROR, data_filter::get_wchat_allfriends(path, friends));
        EXPECT_NE(NO_ERROR, data_filter::get_wchat_lostfriendmsgs(path, lost));
        EXPECT_NE(NO_ERROR, data_filter::get_wchat_friend_records(path, 1, records, false));
        EXPECT_TRUE(friends.empty() && lost.empty() && records.empty());
        EXPECT_FALSE(data_filter::has_wchat_tables(path));
    }
    EXPECT_EQ("", testsupport::readFile(missing));
    EXPECT_FALSE(std::ifstream(missing).good());
}

} // namespace
