// The account actions as the window's result page asks for them: a chooser's
// view button opens the chosen account, an account page's switch button
// returns to its chooser.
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
#include "GlobalManager.h"
#include "PageDetailDBWidget.h"
#include "TavrinWindow.h"
#include "bottomToolWidget.h"

namespace {

DBHolder &store()
{
    return *GlobalManager::Instance()->getDBHolder();
}

// The window's result page with WeChat accounts on both choosers; user names
// may repeat under different keys.
class AccountActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        store().weixinAccounts = {{"k1", {"wxid_one", "一号", "", "", ""}},
                                  {"k2", {"wxid_two", "二号", "", "", ""}},
                                  {"k3", {"wxid_two", "二号的另一份", "", "", ""}}};
        weixin()->listAccounts();
        weixinAttach()->listAccounts();
    }
    void TearDown() override { store().clearData(); }

    PageDetailDBWidget &results() const { return *window.resultPage(); }
    DBPageWeixin *weixin() const { return results().weixinAccounts(); }
    DBPageWeixinFujian *weixinAttach() const { return results().weixinAttachAccounts(); }
    void setExports(bool on) { results().setExportEnabled(on); }
    bool exportsEnabled() const
    {
        return results().getBottomTool()->exportSelButton->isEnabled() &&
               results().getBottomTool()->exportAllButton->isEnabled();
    }

    TavrinWindow window;
};

} // namespace

TEST_F(AccountActions, SwitchingAccountShowsTheChooserWithoutExports)
{
    const std::vector<std::pair<std::function<void()>, int>> cases = {
        {[this] { results().weixinChats()->switchUser(); }, CategoryPage::WEIXIN_ACCOUNTS},
        {[this] { results().qqChats()->switchUser(); }, CategoryPage::QQ_ACCOUNTS},
        {[this] { results().weixinAttachments()->switchUser(); }, CategoryPage::WEIXIN_ATTACH_ACCOUNTS}};
    for (const auto &c : cases) {
        setExports(true);
        results().switchPage(CategoryPage::CONTACTS);
        c.first();
        EXPECT_EQ(results().getCurrentSelIndex(), c.second);
        EXPECT_FALSE(exportsEnabled()) << c.second;
    }
}

TEST_F(AccountActions, ViewingWeChatOpensTheFirstAccountWithTheChosenUserName)
{
    weixin()->table->setCurrentCell(2, 1);
    ASSERT_EQ(weixin()->getDefaultWXID(), "wxid_two");
    weixin()->dirClick();
    EXPECT_EQ(results().getCurrentSelIndex(), CategoryPage::WEIXIN_CHATS);
    EXPECT_EQ(results().weixinChats()->accountKey, "k2");
    EXPECT_TRUE(exportsEnabled());

    // The chooser names an account the store no longer holds: the page is
    // shown as it was, without exports.
    setExports(false);
    results().switchPage(CategoryPage::WEIXIN_ACCOUNTS);
    store().weixinAccounts.erase("k2");
    store().weixinAccounts.erase("k3");
    weixin()->dirClick();
    EXPECT_EQ(results().getCurrentSelIndex(), CategoryPage::WEIXIN_CHATS);
    EXPECT_EQ(results().weixinChats()->accountKey, "k2");
    EXPECT_FALSE(exportsEnabled());
}

TEST_F(AccountActions, ViewingAttachmentsOpensTheChosenAccountsGrid)
{
    // No current row: the first account.
    weixinAttach()->viewButton->click();
    EXPECT_EQ(results().getCurrentSelIndex(), CategoryPage::WEIXIN_ATTACH);
    EXPECT_TRUE(results().weixinAttachments()->titleLabel()->text().contains("一号"));
    weixinAttach()->table->setCurrentCell(3, 1);
    weixinAttach()->viewButton->click();
    EXPECT_TRUE(results().weixinAttachments()->titleLabel()->text().contains("二号"));
    EXPECT_FALSE(results().weixinAttachments()->titleLabel()->text().contains("另一份"));
}

TEST_F(AccountActions, ViewingAQQAccountTheStoreLacksShowsTheChatPageAsItWas)
{
    const mqq_account_detail gone{"999", ""};
    results().qqAccounts()->insertLoginedQQ(&gone);
    results().qqChats()->currentAccount = "before";
    results().qqAccounts()->viewButton->click();
    EXPECT_EQ(results().getCurrentSelIndex(), CategoryPage::QQ_CHATS);
    EXPECT_EQ(results().qqChats()->currentAccount, "before");
    EXPECT_FALSE(exportsEnabled());
}
