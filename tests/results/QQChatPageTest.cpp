#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "AccountRequests.h"
#include "DBPageDetailQQ.h"
#include "DBPageQQ.h"
#include "MqqDbFixtures.h"
#include "OptionItem.h"
#include "PageDetailDBWidget.h"
#include "ScopedBackupKey.h"
#include "TempDir.h"
#include "TestResultSource.h"
#include "WebPageWait.h"
#include "backup.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"
#include "detail_head_title.h"
#include "singleton.h"
#include "ui_detail_head_title.h"

namespace {

using resultstest::clickRow;
using resultstest::runScript;
using resultstest::scanToTheEnd;
using resultstest::waitForChat;

enum { FRIENDS, GROUPS };

std::shared_ptr<commom::details::backup_manage> catalogue()
{
    return commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
}

QString shown(const QQModel &model)
{
    QStringList names;
    for (const QQModelItem &row : model.getData())
        names << row.name + (row.check == 2 ? "+" : "");
    return names.join(' ');
}

QString pageText(QWebEngineView *web)
{
    return runScript(web, "document.body ? document.body.innerText : ''");
}

// The QQ backup scanned once for the suite; each test lists its accounts on
// the chooser and opens the first one through the view button.
class QQChats : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempDir;
        const testsupport::BackupBuilder builder = testsupport::qqChatBackup(folder->file("backup"), folder->path());
        key = scanToTheEnd(builder.folder());
        ASSERT_FALSE(key.isEmpty());
    }
    static void TearDownTestSuite()
    {
        catalogue()->reset(key.toStdString());
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(source.dataFolder()));
        catalogue()->get(key.toStdString())->list_mqq_info(source.store().qqAccounts);
        source.setCurrentBackupKey(key);
        resultstest::answerAccountRequests(results);
        results.show();
        chooser()->updateUI();
        results.switchPage(CategoryPage::QQ_ACCOUNTS);
        ASSERT_TRUE(waitForChat(chats(), chats()->webView(), [this] { QTest::mouseClick(chooser()->viewButton, Qt::LeftButton); }));
    }

    DBPageQQ *chooser() const { return results.qqAccounts(); }
    DBPageDetailQQ *chats() const { return results.qqChats(); }
    bool exportsEnabled() const
    {
        const bottomToolWidget *tools = results.getBottomTool();
        return tools->exportSelButton->isEnabled() && tools->exportAllButton->isEnabled();
    }

    static testsupport::TempDir *folder;
    static QString key;
    testsupport::TestResultSource source;
    PageDetailDBWidget results{source};
};

testsupport::TempDir *QQChats::folder = nullptr;
QString QQChats::key;

} // namespace

TEST_F(QQChats, TheChosenAccountOpensOnItsBusiestFriend)
{
    EXPECT_EQ(chooser()->accountCount(), 2);
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::QQ_CHATS);
    EXPECT_TRUE(exportsEnabled());
    DBPageDetailQQ *page = chats();
    EXPECT_EQ(page->currentAccount, "111");
    EXPECT_EQ(page->getSelectModel(), page->list(FRIENDS));
    // Friends with messages only, the busiest first; the reader gave no names.
    EXPECT_EQ(shown(*page->list(FRIENDS)), "10001 10002");
    EXPECT_EQ(shown(*page->list(GROUPS)), "相亲相爱一家人");
    EXPECT_TRUE(page->hideEmptyBox()->isChecked());
    EXPECT_TRUE(page->list(FRIENDS)->getData().at(1).deleted);
    EXPECT_EQ(page->list(FRIENDS)->getData().at(1).countText, "1(1)");
    EXPECT_EQ(page->list(FRIENDS)->getData().at(0).headImgPath,
              source.dataFolder() + "/img/qq/111/friend/10001.png");
    EXPECT_EQ(page->list(GROUPS)->getData().at(0).headImgPath,
              source.dataFolder() + "/img/qq/111/group/777.png");

    EXPECT_TRUE(page->headPanel()->isVisible());
    EXPECT_EQ(page->headPanel()->ui->nicknameLabel->text(), "10001");
    EXPECT_EQ(page->headPanel()->ui->uinLabel->text(), "10001");
    EXPECT_EQ(page->webView()->url(), QUrl::fromLocalFile(chats()->conversationFile()));
    EXPECT_TRUE(pageText(page->webView()).contains("你好，我是10001"));
    // Offline, every face shows the default picture, not a broken image.
    EXPECT_EQ(runScript(page->webView(), "[...new Set(Array.from(document.querySelectorAll('.chat-face img'))"
                                   ".map(face => face.getAttribute('src')))].join(' ')"),
              "images/faces05.png");

    // A click on another row shows its chat and ticks it.
    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { clickRow(page->column()->table(), 1); }));
    EXPECT_EQ(page->headPanel()->ui->nicknameLabel->text(), "10002");
    EXPECT_TRUE(pageText(page->webView()).contains("删掉的一句话"));
    EXPECT_EQ(shown(*page->list(FRIENDS)), "10001 10002+");
}

TEST_F(QQChats, EachTabKeepsItsBoxesAndOpensItsFirstRow)
{
    DBPageDetailQQ *page = chats();
    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { QTest::mouseClick(page->column()->tab(GROUPS), Qt::LeftButton); }));
    EXPECT_TRUE(page->column()->tab(GROUPS)->isSelect());
    EXPECT_FALSE(page->column()->tab(FRIENDS)->isSelect());
    EXPECT_EQ(page->getSelectModel(), page->list(GROUPS));
    EXPECT_EQ(page->headPanel()->ui->nicknameLabel->text(), "相亲相爱一家人");
    EXPECT_TRUE(pageText(page->webView()).contains("家里的第一句"));
    QTest::mouseClick(page->hideEmptyBox(), Qt::LeftButton);
    QTest::mouseClick(page->column()->selectAllBox(), Qt::LeftButton);
    EXPECT_EQ(shown(*page->list(GROUPS)), "相亲相爱一家人+ 读书会+");

    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { QTest::mouseClick(page->column()->tab(FRIENDS), Qt::LeftButton); }));
    EXPECT_TRUE(page->hideEmptyBox()->isChecked());
    EXPECT_FALSE(page->column()->selectAllBox()->isChecked());
    EXPECT_EQ(shown(*page->list(FRIENDS)), "10001 10002");
    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { QTest::mouseClick(page->column()->tab(GROUPS), Qt::LeftButton); }));
    EXPECT_FALSE(page->hideEmptyBox()->isChecked());
    EXPECT_TRUE(page->column()->selectAllBox()->isChecked());

    // The search narrows both lists and shows rows without messages too.
    page->column()->searchBox()->setText("1000");
    EXPECT_EQ(shown(*page->list(FRIENDS)), "10001 10002 10003");
    EXPECT_EQ(shown(*page->list(GROUPS)), "");
    page->column()->searchBox()->clear();
    EXPECT_EQ(shown(*page->list(GROUPS)), "相亲相爱一家人+ 读书会+");
}

TEST_F(QQChats, AnAccountWithoutChatsHidesTheHeadPanel)
{
    results.switchPage(CategoryPage::QQ_ACCOUNTS);
    chooser()->show();
    QTableWidget *table = chooser()->table;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 1)).center());
    ASSERT_EQ(chooser()->getDefaultUID(), "222");
    ASSERT_TRUE(waitForChat(chats(), chats()->webView(), [this] { QTest::mouseClick(chooser()->viewButton, Qt::LeftButton); }));
    DBPageDetailQQ *page = chats();
    EXPECT_EQ(page->currentAccount, "222");
    EXPECT_EQ(page->list(FRIENDS)->rowCount(), 0);
    EXPECT_FALSE(page->headPanel()->isVisible());
    QTest::mouseClick(page->hideEmptyBox(), Qt::LeftButton);
    EXPECT_EQ(shown(*page->list(FRIENDS)), "20001");
}

TEST_F(QQChats, AConversationThatCannotBeWrittenShowsAnEmptyPage)
{
    DBPageDetailQQ *page = chats();
    ASSERT_TRUE(pageText(page->webView()).contains("你好"));
    // A backup without QQ: its writer writes nothing.
    testsupport::BackupBuilder empty(folder->file("empty"));
    empty.info("空 iPhone", "EMPTY", 600000000).writeManifestDb();
    ASSERT_TRUE(catalogue()->create(empty.folder()));
    {
        const testsupport::ScopedBackupKey emptyKey(source, QString::fromStdString(empty.folder()));
        ASSERT_TRUE(waitForChat(page, page->webView(), [page] { clickRow(page->column()->table(), 1); }));
        EXPECT_EQ(QFile(page->conversationFile()).size(), 0);
        EXPECT_EQ(pageText(page->webView()), "");
    }
    catalogue()->reset(empty.folder());

    // The page file cannot be opened at all.
    const QString file = chats()->conversationFile();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { clickRow(page->column()->table(), 0); }));
    EXPECT_EQ(page->headPanel()->ui->nicknameLabel->text(), "10001");
    EXPECT_EQ(pageText(page->webView()), "");
    ASSERT_TRUE(QDir(file).removeRecursively());
}

TEST_F(QQChats, ReturningToTheBackupListLeavesNothingOfTheAccount)
{
    DBPageDetailQQ *page = chats();
    page->column()->searchBox()->setText("1");
    ASSERT_TRUE(waitForChat(page, page->webView(), [this] { results.clearAllListData(); }));
    EXPECT_EQ(page->list(FRIENDS)->rowCount(), 0);
    EXPECT_EQ(page->list(GROUPS)->rowCount(), 0);
    EXPECT_EQ(page->column()->searchBox()->text(), "");
    EXPECT_EQ(page->headPanel()->ui->nicknameLabel->text(), "未知");
    EXPECT_EQ(page->headPanel()->ui->uinLabel->text(), "未知");
    EXPECT_TRUE(page->headPanel()->ui->iconLabel->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(pageText(page->webView()), "");
    EXPECT_EQ(chooser()->accountCount(), 0);
    EXPECT_EQ(chooser()->getDefaultUID(), "");
}

TEST_F(QQChats, SwitchingAccountGoesBackToTheChooser)
{
    DBPageDetailQQ *page = chats();
    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { QTest::mouseClick(page->column()->tab(GROUPS), Qt::LeftButton); }));
    QTest::mouseClick(page->column()->selectAllBox(), Qt::LeftButton);
    ASSERT_TRUE(page->list(GROUPS)->isHeadcheckSelect());
    ASSERT_TRUE(waitForChat(page, page->webView(), [page] { QTest::mouseClick(page->column()->switchButton(), Qt::LeftButton); }));
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::QQ_ACCOUNTS);
    EXPECT_FALSE(exportsEnabled());
    EXPECT_TRUE(page->column()->tab(FRIENDS)->isSelect());
    EXPECT_FALSE(page->list(GROUPS)->isHeadcheckSelect());
    EXPECT_FALSE(page->list(FRIENDS)->isNochatSelect());
}

