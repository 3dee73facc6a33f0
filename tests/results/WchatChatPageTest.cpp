#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include "AccountRequests.h"
#include "DBHolder.h"
#include "DBPageDetailWeixin.h"
#include "HeadImageCache.h"
#include "PageDetailDBWidget.h"
#include "ResultTypes.h"
#include "ScopedBackupKey.h"
#include "TempDir.h"
#include "TestResultSource.h"
#include "WaitUntil.h"
#include "WchatModel.h"
#include "WeChatBackup.h"
#include "WebPageWait.h"
#include "WeChatFixture.h"
#include "backup.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"
#include "detail_head_title.h"
#include "singleton.h"
#include "ui_detail_head_title.h"

namespace {

using commom::details::backup_manage;

using resultstest::clickRow;
using resultstest::waitForChat;
enum { FRIENDS, CHAT_ROOMS, PUBLIC_ACCOUNTS };

std::shared_ptr<backup_manage> catalogue()
{
    return commom::utils::singleton<backup_manage>::instance_ptr();
}

WchatDataItem contact(const char *name, const char *count, int messages, bool deleted)
{
    WchatDataItem item;
    item.name = QString::fromUtf8(name);
    item.pinyin = item.name.toLower();
    item.count = count;
    item.msgCount = messages;
    item.hasDeleted = deleted;
    item.time = QString("2024-01-%1 00:00:00").arg(10 + messages);
    return item;
}

QStringList namesOf(const WchatModel *model)
{
    QStringList names;
    for (const WchatDataItem &item : model->getData())
        names << item.name;
    return names;
}

// Without a result page there is no backup: the page's lists and controls
// work on rows given to them, and no chat is written.
class WchatPageControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerResultTypes();
        page.list(FRIENDS)->initData({contact("Amy", "4", 4, false), contact("Ben", "0", 0, false),
                                      contact("Cal", "7(2)", 7, true)});
        page.list(CHAT_ROOMS)->initData({contact("Room one", "9(9)", 9, true), contact("Room two", "0", 0, false),
                                         contact("Room three", "5", 5, false), contact("Room four", "0(1)", 1, true)});
        page.resize();
        page.show();
    }

    testsupport::TestResultSource source;
    DBPageDetailWeixin page{source};
};

TEST_F(WchatPageControls, HideOptionsActOnTheChosenListAndASearchOnAll)
{
    page.itemQunClick();
    ASSERT_EQ(page.getSelectModel(), page.list(CHAT_ROOMS));
    ASSERT_EQ(page.tableView()->model(), page.list(CHAT_ROOMS));
    const struct {
        const char *what;
        std::function<void()> act;
        QStringList rooms;
        QStringList friends;
    } steps[] = {
        {"hide normal", [&] { QTest::mouseClick(page.hideNormalBox(), Qt::LeftButton); },
         {"Room one", "Room four"}, {"Cal", "Amy", "Ben"}},
        {"and hide empty", [&] { QTest::mouseClick(page.hideEmptyBox(), Qt::LeftButton); },
         {"Room one", "Room four"}, {"Cal", "Amy", "Ben"}},
        {"show normal again", [&] { QTest::mouseClick(page.hideNormalBox(), Qt::LeftButton); },
         {"Room one", "Room three", "Room four"}, {"Cal", "Amy", "Ben"}},
        {"search in every list", [&] { page.searchBox()->setText("o"); },
         {"Room one", "Room three", "Room four", "Room two"}, {}},
        {"case-sensitive", [&] { page.searchBox()->setText("Room t"); }, {"Room three", "Room two"}, {}},
        // The friends list's hide-empty state is unset: every row.
        {"search cleared", [&] { page.searchBox()->clear(); },
         {"Room one", "Room three", "Room four", "Room two"}, {"Cal", "Amy", "Ben"}},
        {"neither box", [&] { QTest::mouseClick(page.hideEmptyBox(), Qt::LeftButton); },
         {"Room one", "Room three", "Room four", "Room two"}, {"Cal", "Amy", "Ben"}},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(namesOf(page.list(CHAT_ROOMS)), step.rooms) << step.what;
        EXPECT_EQ(namesOf(page.list(FRIENDS)), step.friends) << step.what;
    }
    EXPECT_FALSE(page.hideNormalBox()->isChecked() || page.hideEmptyBox()->isChecked());

    // With the friends list hiding contacts without messages, clearing a
    // search keeps only contacts with messages in every list.
    page.itemFriendClick();
    QTest::mouseClick(page.hideEmptyBox(), Qt::LeftButton);
    page.searchBox()->setText("x");
    page.searchBox()->clear();
    EXPECT_EQ(namesOf(page.list(FRIENDS)), QStringList({"Cal", "Amy"}));
    EXPECT_EQ(namesOf(page.list(CHAT_ROOMS)), QStringList({"Room one", "Room three", "Room four"}));
}

int rowNamed(const WchatModel *model, const QString &name)
{
    return namesOf(model).indexOf(name);
}

void writePicture(const QString &path, QColor colour)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path + ".png", "PNG"));
}

// A backup with one WeChat account, scanned with the real sw beside the
// tests, its account listed in the store as after a scan.
class ScannedWchatBackup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempDir;
        const std::string databases = folder->file("databases");
        QDir().mkpath(QString::fromStdString(databases));
        account = new swtest::WeChatAccountFixture(databases);
        testsupport::BackupBuilder builder(folder->file("backup"));
        swtest::addWeChatAccount(builder, testsupport::wchatAccountKey('a'), databases,
                                 {OWNER, "<b>Owner</b>", "", "", ""});
        builder.info("iPhone", "SERIAL", 600000000).writeManifestDb();

        QDir().mkpath(QString::fromStdString(folder->file("temp")));
        catalogue()->channel().set_temp_dir(folder->file("temp"));
        catalogue()->set_bin_path(QCoreApplication::applicationDirPath().toStdString());
        const auto scanned = catalogue()->create(builder.folder());
        ASSERT_TRUE(scanned);
        backupKey = QString::fromStdString(scanned->dir);
        ASSERT_TRUE(scanned->seek(commom::details::APP_WCHAT, ""));
        ASSERT_TRUE(testsupport::waitForEnd(scanned->scan_finished(), std::chrono::minutes(1)));
    }
    static void TearDownTestSuite()
    {
        catalogue()->reset(backupKey.toStdString());
        catalogue()->channel().set_temp_dir("");
        catalogue()->set_bin_path("");
        delete account;
        delete folder;
    }

    void SetUp() override
    {
        registerResultTypes();
        const auto scanned = catalogue()->get(backupKey.toStdString());
        ASSERT_TRUE(scanned);
        scanned->list_wchat_info(store().weixinAccounts);
        ASSERT_EQ(store().weixinAccounts.size(), 1u);
        key = store().weixinAccounts.begin()->first;
        source.setCurrentBackupKey(backupKey);
        resultstest::answerAccountRequests(results);
        results.show();
        page()->resetListStatus();
        page()->accountKey = QString::fromStdString(key);
    }

    DBHolder &store() { return source.store(); }
    DBPageDetailWeixin *page() const { return results.weixinChats(); }
    // Views the account, as the shell does from the account chooser.
    bool view()
    {
        return waitForChat(page(), page()->webView(),
                           [this] { page()->updateWXFriendsInfo(key, store().weixinAccounts.begin()->second); });
    }
    // Shows the chat of the contact of that name in the shown list.
    bool showChat(const QString &name)
    {
        const int row = rowNamed(page()->getSelectModel(), name);
        EXPECT_GE(row, 0) << name.toStdString();
        return row >= 0 && waitForChat(page(), page()->webView(), [&] { clickRow(page()->tableView(), row); });
    }
    std::string friendText() const { return account->chats[0].live.front().text; }

    static constexpr const char *OWNER = "wxid_owner";
    static testsupport::TempDir *folder;
    static swtest::WeChatAccountFixture *account;
    static QString backupKey;
    std::string key;
    testsupport::TestResultSource source;
    PageDetailDBWidget results{source};
};

testsupport::TempDir *ScannedWchatBackup::folder = nullptr;
swtest::WeChatAccountFixture *ScannedWchatBackup::account = nullptr;
QString ScannedWchatBackup::backupKey;

TEST_F(ScannedWchatBackup, ViewingAnAccountFillsTheListsAndShowsAChat)
{
    writePicture(HeadImageCache::wxAccountImage(OWNER), Qt::blue);
    ASSERT_TRUE(view());

    EXPECT_EQ(page()->nicknameLabel()->text(), "昵称：<b>Owner</b>");
    EXPECT_EQ(page()->nicknameLabel()->textFormat(), Qt::PlainText);
    // The account's own picture from the head-image cache.
    EXPECT_EQ(page()->headImageLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0), QColor(Qt::blue));
    // Only contacts with messages, the most messages first.
    const QStringList friends = namesOf(page()->list(FRIENDS));
    EXPECT_TRUE(friends.contains("李雷")) << friends.join(",").toStdString();
    EXPECT_TRUE(friends.contains("未知联系人")) << friends.join(",").toStdString();
    EXPECT_EQ(namesOf(page()->list(CHAT_ROOMS)), QStringList({"周末群"}));
    EXPECT_EQ(page()->list(PUBLIC_ACCOUNTS)->rowCount(), 0);
    page()->list(PUBLIC_ACCOUNTS)->filter(FILTER_SHOW_ALL, QString());
    EXPECT_EQ(namesOf(page()->list(PUBLIC_ACCOUNTS)), QStringList({"每日新闻"}));
    EXPECT_TRUE(page()->hideEmptyBox()->isChecked());
    EXPECT_FALSE(page()->headPanel()->isHidden());

    // The first friend's chat is on screen; a click shows 李雷's, written
    // into the chat file and loaded from it.
    EXPECT_EQ(page()->webView()->url(), QUrl::fromLocalFile(page()->chatFile()));
    ASSERT_TRUE(showChat("李雷"));
    EXPECT_EQ(page()->headPanel()->ui->nicknameLabel->text(), "李雷");
    EXPECT_TRUE(resultstest::runScript(page()->webView(), "document.body.innerText").contains(QString::fromStdString(friendText())));
    const WchatDataItem *lilei = page()->list(FRIENDS)->getItemData(
        page()->list(FRIENDS)->index(rowNamed(page()->list(FRIENDS), "李雷"), 0));
    EXPECT_EQ(lilei->checkState, 2);
    EXPECT_EQ(lilei->headImgPath, HeadImageCache::wxContactImage(OWNER, lilei->id));

    // The chat rooms' tab shows the room's chat.
    ASSERT_TRUE(waitForChat(page(), page()->webView(), [this] { page()->itemQunClick(); }));
    EXPECT_FALSE(resultstest::runScript(page()->webView(), "document.body.innerText").contains(QString::fromStdString(friendText())));
}

// Chats are written off the user-interface thread: of two asked for at once,
// only the later reaches the view, however the writes end.
TEST_F(ScannedWchatBackup, OnlyTheChatAskedForLastIsShown)
{
    ASSERT_TRUE(view());
    const int lilei = rowNamed(page()->getSelectModel(), "李雷");
    ASSERT_GE(lilei, 0);
    int shown = 0;
    const auto counter = QObject::connect(page(), &DBPageDetailWeixin::chatShown, [&shown] { ++shown; });
    ASSERT_TRUE(waitForChat(page(), page()->webView(), [&] {
        clickRow(page()->tableView(), lilei);
        page()->itemQunClick();
    }));
    QObject::disconnect(counter);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(page()->headPanel()->ui->nicknameLabel->text(), "周末群");
    EXPECT_FALSE(resultstest::runScript(page()->webView(), "document.body.innerText")
                     .contains(QString::fromStdString(friendText())));
}

TEST_F(ScannedWchatBackup, SwitchingBackToTheChooserResetsTabAndBoxes)
{
    ASSERT_TRUE(view());
    ASSERT_TRUE(waitForChat(page(), page()->webView(), [this] { page()->itemQunClick(); }));
    QTest::mouseClick(page()->hideNormalBox(), Qt::LeftButton);
    page()->searchBox()->setText("周");
    results.getBottomTool()->exportAllButton->setEnabled(true);

    page()->switchUser();
    EXPECT_EQ(results.getCurrentSelIndex(), 2);
    EXPECT_FALSE(results.getBottomTool()->exportAllButton->isEnabled());
    EXPECT_EQ(page()->getSelectModel(), page()->list(FRIENDS));
    EXPECT_TRUE(page()->searchBox()->text().isEmpty());
    EXPECT_FALSE(page()->list(CHAT_ROOMS)->isHideNormalSelect() || page()->list(FRIENDS)->isNochatSelect());
}

TEST_F(ScannedWchatBackup, AFailedWriteAndClearingLeaveNothingOfThePreviousChat)
{
    ASSERT_TRUE(view());
    ASSERT_TRUE(showChat("李雷"));
    ASSERT_TRUE(resultstest::runScript(page()->webView(), "document.body.innerText").contains(QString::fromStdString(friendText())));

    // A backup without WeChat: its page writer writes nothing.
    testsupport::BackupBuilder other(folder->file("other"));
    other.info("iPad", "OTHER", 600000000).writeManifestDb();
    const auto otherBackup = catalogue()->create(other.folder());
    ASSERT_TRUE(otherBackup);
    const int row = rowNamed(page()->getSelectModel(), "李雷");
    {
        const testsupport::ScopedBackupKey otherKey(source, QString::fromStdString(otherBackup->dir));
        ASSERT_TRUE(waitForChat(page(), page()->webView(), [&] { clickRow(page()->tableView(), row); }));
        EXPECT_FALSE(resultstest::runScript(page()->webView(), "document.body.innerText").contains(QString::fromStdString(friendText())));
        EXPECT_EQ(QFile(page()->chatFile()).size(), 0);
    }
    catalogue()->reset(otherBackup->dir);

    // A backup the catalogue no longer holds: no page at all.
    ASSERT_TRUE(showChat("李雷"));
    const testsupport::ScopedBackupKey goneKey(source, QString::fromStdString(otherBackup->dir));
    ASSERT_TRUE(waitForChat(page(), page()->webView(), [&] { clickRow(page()->tableView(), row); }));
    EXPECT_FALSE(resultstest::runScript(page()->webView(), "document.body.innerText")
                     .contains(QString::fromStdString(friendText())));

    // Back to the backup list: nothing of the account stays on the page,
    // and no later search brings its contacts back.
    ASSERT_TRUE(waitForChat(page(), page()->webView(), [this] { results.clearAllListData(); }));
    EXPECT_TRUE(resultstest::runScript(page()->webView(), "document.body.innerText").trimmed().isEmpty());
    EXPECT_TRUE(page()->headPanel()->isHidden());
    EXPECT_EQ(page()->nicknameLabel()->text(), "昵称：");
    page()->searchBox()->setText("A");
    page()->searchBox()->clear();
    for (int tab : {FRIENDS, CHAT_ROOMS, PUBLIC_ACCOUNTS})
        EXPECT_EQ(page()->list(tab)->rowCount(), 0) << tab;
}

} // namespace
