#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>

#include "DBPageConnect.h"
#include "DBPageMessage.h"
#include "PageDetailDBWidget.h"
#include "QtPrinters.h"
#include "ScopedBackupKey.h"
#include "TempDir.h"
#include "TestResultSource.h"
#include "WaitUntil.h"
#include "WebPageWait.h"
#include "WholeScanFixture.h"
#include "backup.h"
#include "backup_manage.h"
#include "singleton.h"
#include "ui_contact_view.h"
#include "ui_message_title.h"

namespace {

using resultstest::clickRow;
using resultstest::runScript;
using resultstest::scanToTheEnd;
using resultstest::waitForChat;

const std::chrono::seconds WRITE_LIMIT(20);

TextmsgDataItem conversation(const char *name, const char *date, bool deleted)
{
    TextmsgDataItem item;
    item.name = name;
    item.lastDate = date;
    item.countText = deleted ? "3(1)" : "3";
    item.deleted = deleted;
    return item;
}

QStringList namesOf(const TextmsgModel &model)
{
    std::vector<TextmsgDataItem> rows;
    model.getData(rows);
    QStringList names;
    for (const TextmsgDataItem &row : rows)
        names << row.name + (row.checkState == Qt::Checked ? "+" : "");
    return names;
}

// Without a result page there is no current backup: the list works, and a
// click shows nothing.
class MessageList : public ::testing::Test {
protected:
    void SetUp() override
    {
        store().messageItems = {conversation("Bob", "2021-03-01 08:00:00", false),
                                conversation("张三", "2021-03-02 09:00:00", true),
                                conversation("10086", "2020-12-31 23:59:59", false),
                                conversation("bobby", "2021-01-01 00:00:00", true)};
        page.setFixedHeight(500);
        page.show();
        page.updateUI();
    }

    DBHolder &store() { return source.store(); }

    testsupport::TestResultSource source;
    DBPageMessage page{source};
};

TEST_F(MessageList, SearchAndHideBoxEachStartFromEveryConversation)
{
    const struct {
        const char *what;
        std::function<void(DBPageMessage &)> act;
        QStringList expected;
    } cases[] = {
        {"newest first", [](DBPageMessage &) {}, {"张三", "Bob", "bobby", "10086"}},
        {"case-sensitive name", [](DBPageMessage &p) { p.searchBox()->setText("bob"); }, {"bobby"}},
        {"not the count", [](DBPageMessage &p) { p.searchBox()->setText("3(1)"); }, {}},
        {"hide box", [](DBPageMessage &p) { QTest::mouseClick(p.hideBox(), Qt::LeftButton); }, {"张三", "bobby"}},
        {"search ignores the hide box",
         [](DBPageMessage &p) {
             QTest::mouseClick(p.hideBox(), Qt::LeftButton);
             p.searchBox()->setText("B");
         },
         {"Bob"}},
    };
    for (const auto &c : cases) {
        c.act(page);
        EXPECT_EQ(namesOf(*page.model), c.expected) << c.what;
        page.searchBox()->clear();
        page.hideBox()->setChecked(false);
        page.hiderecordClick(false);
    }
}

TEST_F(MessageList, TicksSurviveFilteringAndARefreshStartsAfresh)
{
    clickRow(page.tableView(), 1);
    EXPECT_EQ(namesOf(*page.model), QStringList({"张三", "Bob+", "bobby", "10086"}));
    EXPECT_EQ(page.title->ui->titleLabel->text(), "TextLabel");

    QTest::mouseClick(page.hideBox(), Qt::LeftButton);
    page.selectAll(true);
    QTest::mouseClick(page.hideBox(), Qt::LeftButton);
    EXPECT_EQ(namesOf(*page.model), QStringList({"张三+", "Bob+", "bobby+", "10086"}));

    // Rows put aside by a search belong to the old list.
    page.searchBox()->setText("10086");
    store().messageItems = {conversation("new", "2022-01-01 00:00:00", false)};
    page.updateUI();
    page.searchBox()->clear();
    EXPECT_EQ(namesOf(*page.model), QStringList({"new"}));
}

TEST(MessageTitle, ShowsTheNameAsPlainText)
{
    message_title title;
    const TextmsgDataItem item = conversation("<b>x</b>", "", false);
    title.updateTitle(&item);
    EXPECT_EQ(title.ui->titleLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(title.ui->titleLabel->text(), "<b>x</b>");
}

// A backup scanned through the catalogue, its results in the store, both
// pages filled as after a scan.
class ScannedBackup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempDir;
        testsupport::BackupBuilder builder = testsupport::wholeBackup(folder->file("backup"));
        builder.info("测试 iPhone", "SERIAL", 600000000).writeManifestDb();
        key = scanToTheEnd(builder.folder());
        ASSERT_FALSE(key.isEmpty());
    }
    static void TearDownTestSuite()
    {
        commom::utils::singleton<commom::details::backup_manage>::instance_ptr()->reset(key.toStdString());
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(source.dataFolder()));
        const auto scanned = commom::utils::singleton<commom::details::backup_manage>::instance_ptr()->get(
            key.toStdString());
        ASSERT_TRUE(scanned);
        scanned->list_all_contact(store().contactDetails);
        scanned->list_all_message_items(store().messageItems);
        source.setCurrentBackupKey(key);
        results.show();
        contacts()->updateUI();
        ASSERT_TRUE(waitForChat(messages(), messages()->web, [this] { messages()->updateUI(); }));
    }

    DBHolder &store() { return source.store(); }
    DBPageConnect *contacts() const { return results.contactsPage(); }
    DBPageMessage *messages() const { return results.messagePage(); }
    static QString pageFile() { return testsupport::testDataFolder() + "/sms.html"; }

    static testsupport::TempDir *folder;
    static QString key;
    testsupport::TestResultSource source;
    PageDetailDBWidget results{source};
};

testsupport::TempDir *ScannedBackup::folder = nullptr;
QString ScannedBackup::key;

TEST_F(ScannedBackup, FillsBothPagesAndShowsAConversationWithItsDeletedMessagesMarked)
{
    EXPECT_EQ(contacts()->model->rowCount(), 2);
    QStringList red;
    for (int row = 0; row < contacts()->model->rowCount(); ++row) {
        if (const ConnectDataItem *item = contacts()->model->itemAt(contacts()->model->index(row, 0)))
            if (ContactRules::marked(*item))
                red << item->name;
    }
    EXPECT_EQ(red.size(), 1);
    EXPECT_TRUE(red.value(0).contains("王")) << red.value(0).toStdString();

    // The newest conversation is shown at once; a click shows another, and
    // its page holds its messages, the deleted ones marked.
    DBPageMessage *page = messages();
    const QStringList names = namesOf(*page->model);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(page->title->ui->titleLabel->text(), names.front());
    EXPECT_EQ(page->web->url(), QUrl::fromLocalFile(pageFile()));
    const int zhang = names.indexOf("张三");
    ASSERT_GT(zhang, 0);
    ASSERT_TRUE(waitForChat(page, page->web, [page, zhang] { clickRow(page->tableView(), zhang); }));
    EXPECT_EQ(page->title->ui->titleLabel->text(), "张三");
    EXPECT_EQ(namesOf(*page->model).value(zhang), "张三+");
    const QString text = runScript(page->web, "document.body.innerText");
    EXPECT_TRUE(text.contains("你好，第一条")) << text.toStdString();
    const QString marked =
        runScript(page->web, "Array.from(document.querySelectorAll('.cxt.delete')).map(e => e.innerText).join('|')");
    EXPECT_TRUE(marked.contains("五点删掉的最新一条：今晚聚餐改到周六，记得通知大家")) << marked.toStdString();
    EXPECT_FALSE(marked.contains("你好，第一条"));
}

// A conversation is written off the user-interface thread: its page is
// complete while that thread waits without running its event loop, and is
// shown only afterwards. Of two asked for at once only the later is shown.
TEST_F(ScannedBackup, AConversationIsWrittenOffTheUserInterfaceThreadAndShownOnceWritten)
{
    DBPageMessage *page = messages();
    const int zhang = namesOf(*page->model).indexOf("张三");
    ASSERT_GT(zhang, 0);
    ASSERT_TRUE(QFile::resize(pageFile(), 0));
    int shown = 0;
    const auto counter = QObject::connect(page, &DBPageMessage::chatShown, [&shown] { ++shown; });
    ASSERT_TRUE(waitForChat(page, page->web, [&] {
        page->tableItemClick(page->model->index(0, 0));
        page->tableItemClick(page->model->index(zhang, 0));
        EXPECT_EQ(page->title->ui->titleLabel->text(), "张三") << "the title names it at once";
        const bool written = testsupport::waitUntil(
            [] {
                const QByteArray text = QByteArray::fromStdString(testsupport::readFile(pageFile().toStdString()));
                return text.contains("你好，第一条") && text.endsWith("</div></body></html>");
            },
            WRITE_LIMIT);
        EXPECT_TRUE(written);
        EXPECT_EQ(shown, 0) << "shown only once the event loop runs";
    }));
    QObject::disconnect(counter);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(runScript(page->web, "document.body.innerText").contains("你好，第一条"));
}

TEST_F(ScannedBackup, HideBoxKeepsTheConversationsWithDeletedMessages)
{
    QTest::mouseClick(messages()->hideBox(), Qt::LeftButton);
    const QStringList kept = namesOf(*messages()->model);
    EXPECT_EQ(kept, QStringList({"张三"}));
    QTest::mouseClick(contacts()->hideBox(), Qt::LeftButton);
    EXPECT_EQ(contacts()->model->rowCount(), 1);
}

// Back to the backup list: nothing of the conversation shown stays on the
// page, where the next scan's results would show it under their own title
// until their first conversation is loaded.
TEST_F(ScannedBackup, ReturningToTheBackupListLeavesNothingOfTheConversationShown)
{
    DBPageMessage *page = messages();
    const int zhang = namesOf(*page->model).indexOf("张三");
    ASSERT_TRUE(waitForChat(page, page->web, [page, zhang] { clickRow(page->tableView(), zhang); }));
    ASSERT_TRUE(runScript(page->web, "document.body.innerText").contains("你好，第一条"));

    EXPECT_TRUE(waitForChat(page, page->web, [this] { results.clearAllListData(); }));
    EXPECT_EQ(page->model->rowCount(), 0);
    EXPECT_EQ(page->title->ui->titleLabel->text(), "");
    EXPECT_EQ(runScript(page->web, "document.body.innerText"), "");
}

// A conversation that cannot be written shows an empty page, never the one
// shown before it.
TEST_F(ScannedBackup, AConversationThatCannotBeWrittenShowsAnEmptyPage)
{
    DBPageMessage *page = messages();
    const int zhang = namesOf(*page->model).indexOf("张三");
    ASSERT_TRUE(waitForChat(page, page->web, [page, zhang] { clickRow(page->tableView(), zhang); }));
    ASSERT_TRUE(runScript(page->web, "document.body.innerText").contains("你好"));

    // A backup without messages: its writer writes nothing.
    testsupport::BackupBuilder empty(folder->file("empty"));
    empty.info("空 iPhone", "EMPTY", 600000000).writeManifestDb();
    auto catalogue = commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    ASSERT_TRUE(catalogue->create(empty.folder()));
    {
        const testsupport::ScopedBackupKey emptyKey(source, QString::fromStdString(empty.folder()));
        ASSERT_TRUE(waitForChat(page, page->web, [page] { clickRow(page->tableView(), 0); }));
        EXPECT_EQ(QFile(pageFile()).size(), 0);
        EXPECT_EQ(runScript(page->web, "document.body.innerText"), "");
    }
    catalogue->reset(empty.folder());

    // The page file cannot be opened at all.
    ASSERT_TRUE(QFile::remove(pageFile()));
    ASSERT_TRUE(QDir().mkpath(pageFile()));
    ASSERT_TRUE(waitForChat(page, page->web, [page, zhang] { clickRow(page->tableView(), zhang); }));
    EXPECT_EQ(page->title->ui->titleLabel->text(), "张三");
    EXPECT_EQ(runScript(page->web, "document.body.innerText"), "");
    ASSERT_TRUE(QDir(pageFile()).removeRecursively());
}

} // namespace
