#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "DBPageQQ.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "HeadImageCache.h"
#include "TableInk.h"
#include "TestResultSource.h"

namespace {

bool shows(const QLabel *label, const char *resource)
{
    return label && label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32) ==
                        QImage(resource).convertToFormat(QImage::Format_ARGB32);
}

const char WAITING[] = ":new/image/res/dengdai.png";
const char DONE[] = ":new/image/res/wancheng.png";
const char UNKNOWN[] = ":new/image/res/unknown.png";
const int DARK_INK = 100;

QStringList column1(const AccountChooserPage &page)
{
    QStringList ids;
    for (int r = 1; r < page.table->rowCount(); ++r)
        ids << (page.table->item(r, 1) ? page.table->item(r, 1)->text() : "-");
    return ids;
}

int cellWidgetsLeft(const AccountChooserPage &page)
{
    return page.table->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
}

void clickRow(AccountChooserPage &page, int row)
{
    QTableWidget *table = page.table;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 2)).center());
}

void writePicture(const QString &path, QColor colour)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// The choosers over a store of their own.
class Choosers : public ::testing::Test {
protected:
    DBHolder &store() { return source.store(); }

    testsupport::TestResultSource source;
};

// The WeChat accounts of the store, listed onto both WeChat choosers as the
// shell does it.
class WeixinChoosers : public Choosers {
protected:
    void list(std::vector<std::pair<std::string, std::string>> keysAndNames)
    {
        for (const auto &entry : keysAndNames)
            store().weixinAccounts[entry.first] = wchat_account_info{entry.second, "nick " + entry.second, "138", "", ""};
        const int rows = std::max(4, int(store().weixinAccounts.size()));
        for (WeixinChooserPage *page : {static_cast<WeixinChooserPage *>(&chooser), static_cast<WeixinChooserPage *>(&attach)}) {
            page->init_list(rows);
            for (const auto &account : store().weixinAccounts)
                page->insertWXAccount(&account.second);
        }
    }

    DBPageWeixin chooser{source};
    DBPageWeixinFujian attach{source};
};

} // namespace

TEST_F(WeixinChoosers, WithoutAccountsShowTheTitleRowAndFourFillers)
{
    list({});
    for (const WeixinChooserPage *page : {static_cast<WeixinChooserPage *>(&chooser), static_cast<WeixinChooserPage *>(&attach)}) {
        ASSERT_EQ(page->table->rowCount(), 5);
        EXPECT_EQ(page->table->item(0, 1)->text(), "微信号");
        EXPECT_EQ(page->table->item(0, 4)->text(), "状态");
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(page->table->item(r, 2)->flags(), Qt::NoItemFlags) << r;
            EXPECT_EQ(page->table->rowHeight(r), 48);
            EXPECT_EQ(page->table->item(r, 0)->background().color(), r % 2 ? QColor(255, 255, 255) : QColor(245, 245, 246));
        }
        EXPECT_EQ(page->accountCount(), 0);
        EXPECT_EQ(page->getDefaultWXID(), "");
        EXPECT_EQ(page->viewButton->minimumSize(), QSize(160, 52));
    }
    EXPECT_FALSE(chooser.viewButton->isEnabled());
    EXPECT_TRUE(attach.viewButton->isEnabled());
}

TEST_F(WeixinChoosers, AccountsWithoutUserNameGetNoRowAndSixAccountsScroll)
{
    list({{"a", "wxid_a"}, {"b", ""}, {"c", "wxid_c"}, {"d", "wxid_d"}, {"e", "wxid_e"}, {"f", "wxid_f"}, {"g", "wxid_g"}});
    EXPECT_EQ(column1(chooser), QStringList({"wxid_a", "wxid_c", "wxid_d", "wxid_e", "wxid_f", "wxid_g", ""}));
    EXPECT_EQ(chooser.accountCount(), 6);
    EXPECT_EQ(chooser.table->item(2, 2)->text(), "nick wxid_c");
    EXPECT_EQ(chooser.table->item(2, 2)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(chooser.table->item(7, 2)->flags(), Qt::NoItemFlags);
    // Waiting on the chats page, done on the attachments page.
    EXPECT_EQ(chooser.statusBar(1)->value(), 0);
    EXPECT_TRUE(shows(chooser.statusIcon(1), WAITING));
    EXPECT_EQ(attach.statusBar(1)->value(), 100);
    EXPECT_TRUE(shows(attach.statusIcon(1), DONE));
    EXPECT_TRUE(shows(chooser.headLabel(1), UNKNOWN));
    chooser.show();
    EXPECT_TRUE(chooser.table->verticalScrollBar()->isVisible());
    EXPECT_EQ(chooser.table->verticalScrollBar()->width(), 10);
}

TEST_F(WeixinChoosers, ProgressAndClicksDecideTheViewButton)
{
    list({{"k1", "wxid_one"}, {"k2", "wxid_two"}});
    chooser.show();
    chooser.updateHandleProgress("k1", 37);
    EXPECT_EQ(chooser.statusBar(1)->value(), 37);
    EXPECT_TRUE(shows(chooser.statusIcon(1), WAITING));
    for (int outside : {-1, 101, 250}) {
        chooser.updateHandleProgress("k1", outside);
        EXPECT_EQ(chooser.statusBar(1)->value(), 37) << outside;
    }
    chooser.updateHandleProgress("unknown key", 100);

    // Done while another row is current: the button stays as it was.
    clickRow(chooser, 2);
    EXPECT_EQ(chooser.table->currentRow(), 2);
    // The chosen row's text stays dark on its light selection colour.
    EXPECT_LT(testsupport::darkestInk(chooser.table, chooser.table->model()->index(2, 1)), DARK_INK);
    chooser.updateHandleProgress("k1", 100);
    EXPECT_TRUE(shows(chooser.statusIcon(1), DONE));
    EXPECT_FALSE(chooser.viewButton->isEnabled());
    clickRow(chooser, 1);
    EXPECT_TRUE(chooser.viewButton->isEnabled());
    clickRow(chooser, 0); // the title row
    clickRow(chooser, 4); // a filler row
    EXPECT_TRUE(chooser.viewButton->isEnabled());
    clickRow(chooser, 2);
    EXPECT_FALSE(chooser.viewButton->isEnabled());
    chooser.updateHandleProgress("k2", 100);
    EXPECT_TRUE(chooser.viewButton->isEnabled());
    EXPECT_EQ(chooser.getDefaultWXID(), "wxid_two");
}

TEST_F(WeixinChoosers, AccountsSharingAUserNameUpdateTheLaterRow)
{
    list({{"k1", "wxid_same"}, {"k2", "wxid_same"}});
    chooser.updateHandleProgress("k1", 100);
    EXPECT_EQ(chooser.statusBar(1)->value(), 0);
    EXPECT_EQ(chooser.statusBar(2)->value(), 100);
}

TEST_F(WeixinChoosers, HeadImagesComeFromTheCacheFolderOfTheUserName)
{
    list({{"k1", "wxid_head"}, {"k2", "wxid_nohead"}, {"k3", "../escape"}});
    // The account's own picture as the download saves it: the user name and ".png".
    writePicture(HeadImageCache::wxAccountFolder("wxid_head") + "/wxid_head.png", Qt::red);
    chooser.updateHandleProgress("k1", 100);
    EXPECT_TRUE(QDir(HeadImageCache::wxAccountFolder("wxid_head")).exists());
    chooser.updateHeadImg("k1");
    attach.updateHeadImg("k1");
    for (const WeixinChooserPage *page : {static_cast<WeixinChooserPage *>(&chooser), static_cast<WeixinChooserPage *>(&attach)}) {
        const QLabel *head = page->headLabel(1);
        EXPECT_EQ(head->size(), QSize(40, 40));
        EXPECT_EQ(head->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0), QColor(Qt::red));
    }
    // Not downloaded: the default picture stays until a report; a report
    // without a readable file leaves the label empty.
    EXPECT_TRUE(shows(chooser.headLabel(2), UNKNOWN));
    chooser.updateHeadImg("k2");
    EXPECT_TRUE(chooser.headLabel(2)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(chooser.headLabel(2)->size(), QSize(40, 40));

    // A user name that is no single folder name makes no folder.
    chooser.updateHandleProgress("k3", 100);
    EXPECT_FALSE(QDir(source.dataFolder() + "/img/escape").exists());
}

TEST_F(WeixinChoosers, ClearingEmptiesTheTablesAndANewListStartsAtRowOne)
{
    list({{"k1", "wxid_one"}});
    chooser.show();
    chooser.updateHandleProgress("k1", 100);
    clickRow(chooser, 1);
    ASSERT_TRUE(chooser.viewButton->isEnabled());
    chooser.clearData();
    attach.clearData();
    EXPECT_EQ(chooser.accountCount(), 0);
    EXPECT_EQ(chooser.table->rowCount(), 5);
    EXPECT_EQ(chooser.table->item(0, 1), nullptr);
    EXPECT_EQ(chooser.statusBar(1), nullptr);
    // Gone at once, not left unplaced on the table until the event loop runs.
    EXPECT_EQ(cellWidgetsLeft(chooser), 0);
    EXPECT_EQ(chooser.getDefaultWXID(), "");
    EXPECT_TRUE(chooser.viewButton->isEnabled());

    store().clearData();
    list({{"k9", "wxid_nine"}});
    EXPECT_EQ(column1(chooser), QStringList({"wxid_nine", "", "", ""}));
    EXPECT_EQ(chooser.table->item(0, 1)->text(), "微信号");
    EXPECT_EQ(chooser.statusBar(1)->value(), 0);
}

class QQChooser : public Choosers {
protected:
    DBPageQQ page{source};
};

TEST_F(QQChooser, HoldsFourAccountsAndStillPreparesTheFifthsCache)
{
    ASSERT_EQ(page.table->rowCount(), 5);
    EXPECT_EQ(page.table->item(0, 1)->text(), "QQ号");
    EXPECT_EQ(page.getDefaultUID(), "");
    for (const char *uin : {"101", "102", "103", "104", "105"})
        store().qqAccounts[uin] = mqq_account_detail{uin, "nick"};
    // Would lead to "img/x" from the cache's account folders.
    store().qqAccounts["x/../../x"] = mqq_account_detail{"x/../../x", "nick"};
    page.updateUI();
    EXPECT_EQ(page.accountCount(), 4);
    EXPECT_EQ(column1(page), QStringList({"101", "102", "103", "104"}));
    EXPECT_TRUE(shows(page.statusIcon(4), DONE));
    EXPECT_EQ(page.statusBar(4)->value(), 100);
    EXPECT_EQ(page.statusBar(4)->width(), 70);
    EXPECT_TRUE(page.viewButton->isEnabled());
    EXPECT_TRUE(QDir(HeadImageCache::qqAccountFolder("105")).exists());
    EXPECT_FALSE(QDir(source.dataFolder() + "/img/x").exists());
    const mqq_account_detail extra{"106", ""};
    EXPECT_FALSE(page.insertLoginedQQ(&extra));

    // No current row: the first account.
    EXPECT_EQ(page.getDefaultUID(), "101");
    page.show();
    clickRow(page, 3);
    EXPECT_EQ(page.getDefaultUID(), "103");
}

TEST_F(QQChooser, ShowsHeadImagesAndClearsToItsEmptyRows)
{
    store().qqAccounts["201"] = mqq_account_detail{"201", ""};
    store().qqAccounts["202"] = mqq_account_detail{"202", ""};
    page.updateUI();
    writePicture(HeadImageCache::qqAccountImage("201"), Qt::green);
    page.updateHeadImg("201");
    page.updateHeadImg("not listed");
    EXPECT_EQ(page.headLabel(1)->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(shows(page.headLabel(2), UNKNOWN));

    page.clearData();
    EXPECT_EQ(page.accountCount(), 0);
    EXPECT_EQ(column1(page), QStringList({"", "", "", ""}));
    EXPECT_EQ(page.headLabel(1), nullptr);
    EXPECT_EQ(page.statusBar(2), nullptr);
    EXPECT_EQ(cellWidgetsLeft(page), 0);
    EXPECT_EQ(page.table->item(0, 2)->text(), "状态");
    page.updateUI();
    EXPECT_EQ(column1(page), QStringList({"201", "202", "", ""}));
}
