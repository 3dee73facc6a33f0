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
        store().weixinAccounts = {{"k1", {"wxid_one", "一号", "", "", ""}},
                                  {"k2", {"wxid_two", "二号", "", "", ""}},
                                  {"k3", {"wxid_two", "二号的另一份", "", "", ""}}};
        for (WeixinChooserPage *page : {static_cast<WeixinChooserPage *>(weixin()), static_cast<WeixinChooserPage *>(weixinAttach())}) {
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

    template <typename Page>
    Page *page(int index) const
    {
        return static_cast<Page *>(results.getWidget(index));
    }
    DBPageWeixin *weixin() const { return page<DBPageWeixin>(2); }
    DBPageWeixinFujian *weixinAttach() const { return page<DBPageWeixinFujian>(13); }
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

    PageDetailDBWidget results;
};

} // namespace

TEST_F(AccountActions, SwitchingAccountShowsTheChooserWithoutExports)
{
    const std::vector<std::pair<void (EventHandler::*)(), int>> cases = {
        {&EventHandler::switchWXUser, 2}, {&EventHandler::switchQQUser, 3}, {&EventHandler::switchWXFujianUser, 13}};
    for (const auto &c : cases) {
        setExports(true);
        results.switchPage(0);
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
    EXPECT_EQ(results.getCurrentSelIndex(), 15);
    EXPECT_EQ(page<DBPageDetailWeixin>(15)->accountKey, "k2");
    EXPECT_TRUE(exportsEnabled());

    // The chooser names an account the store no longer holds: the page is
    // shown as it was, without exports.
    setExports(false);
    results.switchPage(2);
    store().weixinAccounts.erase("k2");
    store().weixinAccounts.erase("k3");
    actions().viewWeixinRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), 15);
    EXPECT_EQ(page<DBPageDetailWeixin>(15)->accountKey, "k2");
    EXPECT_FALSE(exportsEnabled());
}

TEST_F(AccountActions, ViewingAttachmentsOpensTheChosenAccountsGrid)
{
    // No current row: the first account.
    actions().viewWeixinFJRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), 16);
    EXPECT_TRUE(page<DBPageDetailWeixinFujian>(16)->titleLabel()->text().contains("一号"));
    weixinAttach()->table->setCurrentCell(3, 1);
    actions().viewWeixinFJRecord();
    EXPECT_TRUE(page<DBPageDetailWeixinFujian>(16)->titleLabel()->text().contains("二号"));
    EXPECT_FALSE(page<DBPageDetailWeixinFujian>(16)->titleLabel()->text().contains("另一份"));
}

TEST_F(AccountActions, ViewingAQQAccountTheStoreLacksShowsTheChatPageAsItWas)
{
    const mqq_account_detail gone{"999", ""};
    page<DBPageQQ>(3)->insertLoginedQQ(&gone);
    page<DBPageDetailQQ>(14)->currentAccount = "before";
    actions().viewQQRecord();
    EXPECT_EQ(results.getCurrentSelIndex(), 14);
    EXPECT_EQ(page<DBPageDetailQQ>(14)->currentAccount, "before");
    EXPECT_FALSE(exportsEnabled());
}
