#include <gtest/gtest.h>

#include "DBHolder.h"

namespace {

TEST(DBHolder, ClearDataEmptiesTheResultsAndKeepsBackupsAndDevices)
{
    DBHolder store;
    store.backupDetails["/backups/a"] = std::make_shared<backup_detail>(backup_detail{"iPhone", "2020-01-01", "F2LX"});
    store.phoneList.push_back(phone_info{"udid", true, "iPhone", ""});
    store.attachedUdids.insert("udid");
    store.weixinAccounts["Documents/0123"] = wchat_account_info{};
    store.qqAccounts["10001"] = mqq_account_detail{};
    store.otherImages["a"] = "/a.png";
    store.qqImages["b"] = "/b.png";
    store.weixinImages["c"] = "/c.png";
    store.safariItems.emplace_back();
    store.localImages.emplace_back("BM");
    store.contactDetails.emplace_back();
    store.messageItems.emplace_back();
    store.remindersItems.emplace_back();
    store.notesItems.emplace_back();
    store.notesAttachItems.emplace_back();
    store.calendarItems.emplace_back();

    for (int round = 0; round < 2; ++round) {
        store.clearData();
        EXPECT_EQ(store.backupDetails.size(), 1u);
        EXPECT_EQ(store.phoneList.size(), 1u);
        EXPECT_EQ(store.attachedUdids.size(), 1u);
        EXPECT_TRUE(store.weixinAccounts.empty() && store.qqAccounts.empty());
        EXPECT_TRUE(store.otherImages.empty() && store.qqImages.empty() && store.weixinImages.empty());
        EXPECT_TRUE(store.safariItems.empty() && store.localImages.empty() && store.contactDetails.empty());
        EXPECT_TRUE(store.messageItems.empty() && store.remindersItems.empty() && store.notesItems.empty());
        EXPECT_TRUE(store.notesAttachItems.empty() && store.calendarItems.empty());
    }
}

} // namespace
