#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "DBPageBeiwanglu.h"
#include "DBPageDefault.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "ListItemEx.h"
#include "PageDetailDBWidget.h"
#include "ScopedBackupKey.h"
#include "TestResultSource.h"
#include "bottomToolWidget.h"

namespace {

using C = ResultCategory;
const C CONTACTS = C::CONTACTS;

int rowOf(ResultCategory category)
{
    return PageDetailDBWidget::rowOf(category);
}

// The list's layout: each category's row, name and page, and the rows of
// the three group labels.
struct RowCase {
    ResultCategory category;
    int row;
    const char *name;
    int page;
};

// clang-format off
const RowCase CATEGORY_ROWS[] = {
    {C::CONTACTS, 2, "联系人", 0},          {C::MESSAGE, 3, "短信", 1},
    {C::WEIXIN, 4, "微信", 2},              {C::QQ, 5, "QQ", 3},
    {C::LOCAL_IMAGES, 7, "本机图片", 4},    {C::WEIXIN_IMAGES, 8, "微信图片", 5},
    {C::QQ_IMAGES, 9, "QQ图片", 6},         {C::OTHER_IMAGES, 10, "其他图片", 7},
    {C::NOTES, 12, "备忘录", 8},            {C::CALENDAR, 13, "日历", 9},
    {C::REMINDERS, 14, "提醒事项", 10},     {C::SAFARI, 15, "Safari", 11},
    {C::NOTES_ATTACH, 16, "备忘录附件", 12}, {C::WEIXIN_ATTACH, 17, "微信附件", 13},
};
// clang-format on
const int GROUP_ROWS[] = {1, 6, 11};

class ResultPage : public ::testing::Test {
protected:
    DBHolder &store() { return source.store(); }
    bool exportEnabled() const
    {
        const bottomToolWidget *tool = page.getBottomTool();
        EXPECT_EQ(tool->exportSelButton->isEnabled(), tool->exportAllButton->isEnabled());
        return tool->exportAllButton->isEnabled();
    }
    void enableAll()
    {
        for (const RowCase &c : CATEGORY_ROWS)
            page.enableLeftLabel(c.row, true);
    }
    ListItemEx *row(ResultCategory category) const { return page.categoryRow(rowOf(category)); }

    testsupport::TestResultSource source;
    PageDetailDBWidget page{source};
};

TEST_F(ResultPage, ListsTheDeviceTheGroupsAndTheCategoriesAllDisabled)
{
    QTableWidget *list = page.categoryList();
    ASSERT_EQ(list->rowCount(), PageDetailDBWidget::ROW_COUNT);

    auto *device = qobject_cast<QLabel *>(list->cellWidget(0, 0));
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isEnabled());
    EXPECT_EQ(device->textFormat(), Qt::PlainText);
    page.changeLabelName("<b>iPhone</b>");
    EXPECT_EQ(device->text(), "  <b>iPhone</b>");
    page.changeLabelName("");
    EXPECT_EQ(device->text(), "  <b>iPhone</b>");
    EXPECT_EQ(device->toolTip(), "<b>iPhone</b>");
    // A name wider than the list ends in an ellipsis, at every list width;
    // the tooltip holds it whole.
    const QString longName = "Loomfix 样例 iPhone 的很长很长的名字";
    page.changeLabelName(longName);
    EXPECT_EQ(device->toolTip(), longName);
    for (int windowWidth : {1000, 1600}) {
        page.resizeWidth(windowWidth);
        EXPECT_TRUE(device->text().endsWith(QChar(0x2026))) << windowWidth;
        EXPECT_LE(device->fontMetrics().horizontalAdvance(device->text()), list->columnWidth(0)) << windowWidth;
    }

    for (int row : GROUP_ROWS) {
        QWidget *group = list->cellWidget(row, 0);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->isEnabled()) << row;
        EXPECT_EQ(page.categoryRow(row), nullptr);
    }
    EXPECT_EQ(list->cellWidget(GROUP_ROWS[0], 0)->findChild<QLabel *>()->text(), "通讯类");
    EXPECT_EQ(list->cellWidget(GROUP_ROWS[1], 0)->findChild<QLabel *>()->text(), "图片类");
    EXPECT_EQ(list->cellWidget(GROUP_ROWS[2], 0)->findChild<QLabel *>()->text(), "其他");

    for (const RowCase &c : CATEGORY_ROWS) {
        ListItemEx *item = page.categoryRow(c.row);
        ASSERT_NE(item, nullptr) << c.row;
        EXPECT_EQ(rowOf(c.category), c.row);
        EXPECT_EQ(item->getLabelText(), QString::fromUtf8(c.name));
        EXPECT_FALSE(item->isEnabled()) << c.row;
        EXPECT_FALSE(item->isAnimating()) << c.row;
        EXPECT_EQ(list->rowHeight(c.row), ListItemEx::ROW_HEIGHT);
    }
    EXPECT_EQ(page.getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);
    EXPECT_FALSE(exportEnabled());
}

TEST_F(ResultPage, CountsReplaceEachOtherAndVanishAtZero)
{
    store().contactDetails.resize(12);
    store().weixinAccounts["a"];
    store().weixinAccounts["b"];
    store().localImages.resize(3);
    store().otherImages["x"] = "/x.png";
    store().notesAttachItems.resize(1);
    for (const RowCase &c : CATEGORY_ROWS)
        page.updateItemText(c.row);

    const std::pair<ResultCategory, const char *> expected[] = {
        {CONTACTS, "联系人(12)"},       {ResultCategory::MESSAGE, "短信"},
        {ResultCategory::WEIXIN, "微信(2)"},   {ResultCategory::QQ, "QQ"},
        {ResultCategory::LOCAL_IMAGES, "本机图片(3)"}, {ResultCategory::OTHER_IMAGES, "其他图片(1)"},
        {ResultCategory::NOTES_ATTACH, "备忘录附件(1)"}, {ResultCategory::WEIXIN_ATTACH, "微信附件(2)"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(page.categoryRow(rowOf(e.first))->getLabelText(), QString::fromUtf8(e.second)) << rowOf(e.first);

    store().contactDetails.resize(15);
    page.updateItemText(rowOf(CONTACTS));
    EXPECT_EQ(page.categoryRow(rowOf(CONTACTS))->getLabelText(), "联系人(15)");
    store().contactDetails.clear();
    page.updateItemText(rowOf(CONTACTS));
    EXPECT_EQ(page.categoryRow(rowOf(CONTACTS))->getLabelText(), "联系人");

    page.resetAllItemText();
    for (const RowCase &c : CATEGORY_ROWS)
        EXPECT_EQ(page.categoryRow(c.row)->getLabelText(), QString::fromUtf8(c.name));
}

TEST_F(ResultPage, AnimationsShareOneFrameNumberAndStop)
{
    page.startAllLeftGif();
    for (const RowCase &c : CATEGORY_ROWS) {
        ListItemEx *item = page.categoryRow(c.row);
        EXPECT_TRUE(item->isAnimating()) << c.row;
        EXPECT_FALSE(item->animationLabel()->isHidden()) << c.row;
    }
    // One tick of every row, as the timers give them every 200 ms: the shared
    // frame number moves on 14 times, wrapping from 8 to 1.
    const int first = ListItemEx::nextFrame();
    for (const RowCase &c : CATEGORY_ROWS) {
        ListItemEx *item = page.categoryRow(c.row);
        QTimerEvent tick(item->animationTimerId());
        QCoreApplication::sendEvent(item, &tick);
    }
    EXPECT_EQ(ListItemEx::nextFrame(), (first - 1 + 14) % ListItemEx::FRAME_COUNT + 1);

    page.stopGif(rowOf(CONTACTS));
    EXPECT_FALSE(page.categoryRow(rowOf(CONTACTS))->isAnimating());
    EXPECT_TRUE(page.categoryRow(rowOf(CONTACTS))->animationLabel()->isHidden());
    page.stopGif(GROUP_ROWS[0]); // a group label has no animation
    page.startGif(PageDetailDBWidget::ROW_DEVICE);
    page.stopAllLeftGif();
    for (const RowCase &c : CATEGORY_ROWS)
        EXPECT_FALSE(page.categoryRow(c.row)->isAnimating()) << c.row;
}

// The rows as a scan reports: all animate from its start; a category whose
// results are in opens with its count, the first of them replacing the
// scanning page; one without results only stops; the scan's end stops the
// rest and gives the way back.
TEST_F(ResultPage, RowsFollowTheScanAndItsCategories)
{
    const QPushButton *back = page.getBottomTool()->backButton;
    emit source.scanStarted();
    for (const RowCase &c : CATEGORY_ROWS)
        EXPECT_TRUE(page.categoryRow(c.row)->isAnimating()) << c.row;
    EXPECT_FALSE(back->isEnabled());

    // The WeChat accounts were listed when the scan was entered: their row
    // opens even without accounts, and takes nobody's page.
    emit source.categoryReady(ResultCategory::WEIXIN);
    EXPECT_TRUE(row(ResultCategory::WEIXIN)->isEnabled());
    EXPECT_FALSE(row(ResultCategory::WEIXIN)->isAnimating());
    EXPECT_EQ(page.getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);

    store().contactDetails.resize(2);
    store().notesItems.resize(1);
    emit source.categoryReady(CONTACTS);
    emit source.categoryReady(ResultCategory::NOTES);
    for (const auto &ready : {std::make_pair(CONTACTS, "联系人(2)"), std::make_pair(ResultCategory::NOTES, "备忘录(1)")}) {
        EXPECT_TRUE(row(ready.first)->isEnabled());
        EXPECT_FALSE(row(ready.first)->isAnimating());
        EXPECT_EQ(row(ready.first)->getLabelText(), QString::fromUtf8(ready.second));
    }
    EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::CONTACTS);
    EXPECT_EQ(page.categoryList()->currentRow(), rowOf(CONTACTS));
    EXPECT_TRUE(exportEnabled());

    emit source.categoryEmpty(ResultCategory::CALENDAR);
    EXPECT_FALSE(row(ResultCategory::CALENDAR)->isAnimating());
    EXPECT_FALSE(row(ResultCategory::CALENDAR)->isEnabled());
    EXPECT_TRUE(row(ResultCategory::SAFARI)->isAnimating());

    emit source.scanFinished();
    for (const RowCase &c : CATEGORY_ROWS)
        EXPECT_FALSE(page.categoryRow(c.row)->isAnimating()) << c.row;
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(row(ResultCategory::SAFARI)->isEnabled());
}

// Entering a backup's scan names its device and holds the way back; its
// WeChat accounts, listed, are counted and fill both choosers.
TEST_F(ResultPage, EnteringABackupNamesItsDeviceAndListsItsWeChatAccounts)
{
    auto detail = std::make_shared<backup_detail>();
    detail->device_name = "小明的 iPhone";
    store().backupDetails["/backups/entered"] = detail;
    const testsupport::ScopedBackupKey key(source, "/backups/entered");
    emit source.resultsEntered();
    EXPECT_EQ(static_cast<QLabel *>(page.categoryList()->cellWidget(PageDetailDBWidget::ROW_DEVICE, 0))->text(),
              "  小明的 iPhone");
    EXPECT_FALSE(page.getBottomTool()->backButton->isEnabled());

    store().weixinAccounts = {{"k1", {"wxid_one", "", "", "", ""}}, {"k2", {"wxid_two", "", "", "", ""}}};
    emit source.weixinAccountsListed();
    EXPECT_EQ(row(ResultCategory::WEIXIN)->getLabelText(), "微信(2)");
    for (WeixinChooserPage *chooser : {static_cast<WeixinChooserPage *>(page.weixinAccounts()),
                                       static_cast<WeixinChooserPage *>(page.weixinAttachAccounts())}) {
        EXPECT_EQ(chooser->accountCount(), 2);
        EXPECT_EQ(chooser->table->rowCount(), 1 + WeixinChooserPage::MIN_ACCOUNT_ROWS);
    }
    store().backupDetails.erase("/backups/entered");
}

TEST_F(ResultPage, RowClicksSwitchPagesAndExportButtons)
{
    // Disabled rows change nothing.
    page.itemClicked(rowOf(CONTACTS), 0);
    page.itemClicked(GROUP_ROWS[0], 0);
    EXPECT_EQ(page.getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);
    EXPECT_FALSE(exportEnabled());

    enableAll();
    for (const RowCase &c : CATEGORY_ROWS) {
        page.itemClicked(c.row, 0);
        EXPECT_EQ(page.getCurrentSelIndex(), c.page) << c.row;
        const bool chooser = categoryInfo(c.category).chooser;
        EXPECT_EQ(exportEnabled(), !chooser) << c.row;
    }
    EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::WEIXIN_ATTACH_ACCOUNTS);

    // A real click on the row widget reaches the list, which runs the row
    // click on press and on click alike.
    page.show();
    QTest::mouseClick(page.categoryRow(rowOf(ResultCategory::NOTES)), Qt::LeftButton);
    EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::NOTES);
    EXPECT_TRUE(exportEnabled());
    // A disabled export button looks disabled, not merely does nothing.
    QPushButton *exportAll = page.getBottomTool()->exportAllButton;
    const QImage enabledLook = exportAll->grab().toImage();
    page.setExportEnabled(false);
    EXPECT_NE(exportAll->grab().toImage(), enabledLook);
    page.setExportEnabled(true);
    page.enableLeftLabel(rowOf(ResultCategory::CALENDAR), false);
    QTest::mouseClick(page.categoryRow(rowOf(ResultCategory::CALENDAR)), Qt::LeftButton);
    EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::NOTES);
}

// A grey row, a category without results or a label, takes no click: the
// highlight stays on the row of the page shown, and so do the page and the
// export buttons.
TEST_F(ResultPage, AClickOnAGreyRowLeavesTheShownRowHighlighted)
{
    page.show();
    store().calendarItems.resize(1);
    emit source.scanStarted();
    emit source.categoryReady(ResultCategory::CALENDAR);
    emit source.scanFinished();
    QTableWidget *list = page.categoryList();
    const int shownRow = rowOf(ResultCategory::CALENDAR);
    ASSERT_EQ(page.getCurrentSelIndex(), CategoryPage::CALENDAR);
    ASSERT_EQ(list->currentRow(), shownRow);
    for (int grey : {rowOf(CONTACTS), rowOf(ResultCategory::MESSAGE), GROUP_ROWS[1], PageDetailDBWidget::ROW_DEVICE}) {
        QTest::mouseClick(list->cellWidget(grey, 0), Qt::LeftButton);
        EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::CALENDAR) << grey;
        EXPECT_EQ(list->currentRow(), shownRow) << grey;
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1) << grey;
        EXPECT_EQ(selected.front().row(), shownRow) << grey;
        EXPECT_TRUE(exportEnabled()) << grey;
    }
    store().calendarItems.clear();
}

TEST_F(ResultPage, PageIndexesOutsideTheStackAreIgnored)
{
    page.switchPage(CategoryPage::CALENDAR);
    for (int index : {-1, PageDetailDBWidget::PAGE_COUNT, 100}) {
        page.switchPage(index);
        EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::CALENDAR);
        EXPECT_EQ(page.getWidget(index), nullptr);
    }
    EXPECT_NE(dynamic_cast<DBPageBeiwanglu *>(page.getWidget(CategoryPage::NOTES)), nullptr);
    page.enableLeftLabel(40, true);
    page.switchIndexItem(rowOf(ResultCategory::CALENDAR));
    EXPECT_TRUE(exportEnabled());
    EXPECT_EQ(page.categoryList()->currentRow(), rowOf(ResultCategory::CALENDAR));
}

TEST_F(ResultPage, ListWidthFollowsTheWindowAboveItsDesignedWidth)
{
    for (const auto &c : {std::make_pair(800, 180), std::make_pair(1090, 180), std::make_pair(1200, 200)}) {
        page.resizeWidth(c.first);
        EXPECT_EQ(page.categoryList()->width(), c.second) << c.first;
        EXPECT_EQ(page.categoryList()->columnWidth(0), c.second) << c.first;
    }
}

TEST_F(ResultPage, ShowsTheScanningPlaceholderUntilACategoryIsChosen)
{
    auto *placeholder = dynamic_cast<DBPageDefault *>(page.getCurrentSelWidget());
    ASSERT_NE(placeholder, nullptr);
    QStringList texts;
    bool picture = false;
    for (QLabel *label : placeholder->findChildren<QLabel *>()) {
        texts << label->text();
        picture = picture || !label->pixmap(Qt::ReturnByValue).isNull();
    }
    EXPECT_TRUE(texts.contains("正在进行扫描, 请稍后...")) << texts.join('|').toStdString();
    EXPECT_TRUE(picture);
}

TEST_F(ResultPage, ClearingTheListsEmptiesTheRecordPages)
{
    store().notesItems.resize(3);
    auto *notes = page.notesPage();
    notes->updateUI();
    ASSERT_EQ(notes->model->rowCount(), 3);
    page.clearAllListData();
    EXPECT_EQ(notes->model->rowCount(), 0);
}

} // namespace
