#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>

#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageQQ.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "EventHandler.h"
#include "GlobalManager.h"
#include "PageDetailDBWidget.h"
#include "bottomToolWidget.h"
#include "PhoneCommunication.h"

namespace {

DBHolder &store()
{
    return *GlobalManager::Instance()->getDBHolder();
}

EventHandler &actions()
{
    return *GlobalManager::Instance()->getEventHandler();
}

// The result page with WeChat accounts on both choosers; user names may
// repeat under different keys.
class AccountActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalManager::Instance()->setDetailDB(&results);
        store().weixinAccounts = {{"k1", {"wxid_one", "一号", "", "", ""}},
                                  {"k2", {"wxid_two", "二号", "", "", ""}},
                                  {"k3", {"wxid_two", "二号的另一份", "", "", ""}}};
        for (WeixinChooserPage *page : {static_cast<WeixinChooserPage *>(weixin()),
                                         static_cast<WeixinChooserPage *>(weixinAttach())}) {
            page->init_list(4);
            for (const auto &account : store().weixinAccounts)
                page->insertWXAccount(&account.second);
        }
    }
    void TearDown() override
    {
        store().clearData();
        GlobalManager::Instance()->setDetailDB(nullptr);
    }

    DBPageWeixin *weixin() const { return results.weixinAccounts(); }
    DBPageWeixinFujian *weixinAttach() const { return results.weixinAttachAccounts(); }
    void setExports(bool on)
    {
        results.getBottomTool()->exportSelButton->setEnabled(on);
        results.getBottomTool()->exportAllButton->setEnabled(on);
    }
    bool exportsEnabled() const
    {
        return results.getBottomTool()->exportSelButton->isEnabled() &&
               results.getBottomTool()->exportAllButton->isEnabled();
    }

    PageDetailDBWidget results{*PhoneCommunication::Instance()};
};

} // namespace

TEST_F(AccountActions, SwitchingAccountShowsTheChooserWithoutExports)
{
    const std::vector<std::pair<void (EventHandler::*)(), int>> cases = {
        {&EventHandler::switchWXUser, CategoryPage::WEIXIN_ACCOUNTS},
        {&EventHandler::switchQQUser, CategoryPage::QQ_ACCOUNTS},
        {&EventHandler::switchWXFujianUser, CategoryPage::WEIXIN_ATTACH_ACCOUNTS}};
    for (const auto &c : cases) {
        setExports(true);
        results.switchPage(CategoryPage::CONTACTS);
        (actions().*c.first)();
        EXPECT_EQ(results.getCurrentSelIndex(), c.second);
        EXPECT_FALSE(exportsEnabled()) << c.second;
    }
}

TEST_F(AccountActions, ViewingWeChatOpensTheFirstAccountWithTheChosenUserName)
{
    weixin()->table->setCurrentCell(2, 1);
    ASSERT_EQ(weixin()->getDefaultWXID(), "wxid_two");
    actions().viewWeixinRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::WEIXIN_CHATS);
    EXPECT_EQ(results.weixinChats()->accountKey, "k2");
    EXPECT_TRUE(exportsEnabled());

    // The chooser names an account the store no longer holds: the page is
    // shown as it was, without exports.
    setExports(false);
    results.switchPage(CategoryPage::WEIXIN_ACCOUNTS);
    store().weixinAccounts.erase("k2");
    store().weixinAccounts.erase("k3");
    actions().viewWeixinRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::WEIXIN_CHATS);
    EXPECT_EQ(results.weixinChats()->accountKey, "k2");
    EXPECT_FALSE(exportsEnabled());
}

TEST_F(AccountActions, ViewingAttachmentsOpensTheChosenAccountsGrid)
{
    // No current row: the first account.
    actions().viewWeixinFJRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::WEIXIN_ATTACH);
    EXPECT_TRUE(results.weixinAttachments()->titleLabel()->text().contains("一号"));
    weixinAttach()->table->setCurrentCell(3, 1);
    actions().viewWeixinFJRecord();
    EXPECT_TRUE(results.weixinAttachments()->titleLabel()->text().contains("二号"));
    EXPECT_FALSE(results.weixinAttachments()->titleLabel()->text().contains("另一份"));
}

TEST_F(AccountActions, ViewingAQQAccountTheStoreLacksShowsTheChatPageAsItWas)
{
    const mqq_account_detail gone{"999", ""};
    results.qqAccounts()->insertLoginedQQ(&gone);
    results.qqChats()->currentAccount = "before";
    actions().viewQQRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::QQ_CHATS);
    EXPECT_EQ(results.qqChats()->currentAccount, "before");
    EXPECT_FALSE(exportsEnabled());
}
