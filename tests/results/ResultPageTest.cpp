#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "DBPageBeiwanglu.h"
#include "DBPageDefault.h"
#include "GlobalManager.h"
#include "ListItemEx.h"
#include "PageDetailDBWidget.h"
#include "bottomToolWidget.h"
#include "PhoneCommunication.h"

namespace {

struct RowCase {
    int row;
    const char *name;
    int page;
};

const RowCase CATEGORY_ROWS[] = {
    {2, "联系人", 0},     {3, "短信", 1},       {4, "微信", 2},       {5, "QQ", 3},         {7, "本机图片", 4},
    {8, "微信图片", 5},   {9, "QQ图片", 6},     {10, "其他图片", 7},  {12, "备忘录", 8},    {13, "日历", 9},
    {14, "提醒事项", 10}, {15, "Safari", 11},   {16, "备忘录附件", 12}, {17, "微信附件", 13},
};

class ResultPage : public ::testing::Test {
protected:
    void TearDown() override { store().clearData(); }

    static DBHolder &store() { return *GlobalManager::Instance()->getDBHolder(); }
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

    PageDetailDBWidget page{*PhoneCommunication::Instance()};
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

    for (int row : {1, 6, 11}) {
        QWidget *group = list->cellWidget(row, 0);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->isEnabled()) << row;
        EXPECT_EQ(page.categoryRow(row), nullptr);
    }
    EXPECT_EQ(list->cellWidget(1, 0)->findChild<QLabel *>()->text(), "通讯类");
    EXPECT_EQ(list->cellWidget(6, 0)->findChild<QLabel *>()->text(), "图片类");
    EXPECT_EQ(list->cellWidget(11, 0)->findChild<QLabel *>()->text(), "其他");

    for (const RowCase &c : CATEGORY_ROWS) {
        ListItemEx *item = page.categoryRow(c.row);
        ASSERT_NE(item, nullptr) << c.row;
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

    const std::pair<int, const char *> expected[] = {
        {2, "联系人(12)"}, {3, "短信"},         {4, "微信(2)"},       {5, "QQ"},
        {7, "本机图片(3)"}, {10, "其他图片(1)"}, {16, "备忘录附件(1)"}, {17, "微信附件(2)"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(page.categoryRow(e.first)->getLabelText(), QString::fromUtf8(e.second)) << e.first;

    store().contactDetails.resize(15);
    page.updateItemText(2);
    EXPECT_EQ(page.categoryRow(2)->getLabelText(), "联系人(15)");
    store().contactDetails.clear();
    page.updateItemText(2);
    EXPECT_EQ(page.categoryRow(2)->getLabelText(), "联系人");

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

    page.stopGif(2);
    EXPECT_FALSE(page.categoryRow(2)->isAnimating());
    EXPECT_TRUE(page.categoryRow(2)->animationLabel()->isHidden());
    page.stopGif(1); // a group label has no animation
    page.startGif(0);
    page.stopAllLeftGif();
    for (const RowCase &c : CATEGORY_ROWS)
        EXPECT_FALSE(page.categoryRow(c.row)->isAnimating()) << c.row;
}

TEST_F(ResultPage, RowClicksSwitchPagesAndExportButtons)
{
    // Disabled rows change nothing.
    page.itemClicked(2, 0);
    page.itemClicked(1, 0);
    EXPECT_EQ(page.getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);
    EXPECT_FALSE(exportEnabled());

    enableAll();
    for (const RowCase &c : CATEGORY_ROWS) {
        page.itemClicked(c.row, 0);
        EXPECT_EQ(page.getCurrentSelIndex(), c.page) << c.row;
        const bool chooser = c.row == 4 || c.row == 5 || c.row == 17;
        EXPECT_EQ(exportEnabled(), !chooser) << c.row;
    }
    EXPECT_EQ(page.getCurrentSelIndex(), CategoryPage::WEIXIN_ATTACH_ACCOUNTS);

    // A real click on the row widget reaches the list, which runs the row
    // click on press and on click alike.
    page.show();
    QTest::mouseClick(page.categoryRow(12), Qt::LeftButton);
    EXPECT_EQ(page.getCurrentSelIndex(), 8);
    EXPECT_TRUE(exportEnabled());
    page.enableLeftLabel(13, false);
    QTest::mouseClick(page.categoryRow(13), Qt::LeftButton);
    EXPECT_EQ(page.getCurrentSelIndex(), 8);
}

TEST_F(ResultPage, PageIndexesOutsideTheStackAreIgnored)
{
    page.switchPage(9);
    for (int index : {-1, PageDetailDBWidget::PAGE_COUNT, 100}) {
        page.switchPage(index);
        EXPECT_EQ(page.getCurrentSelIndex(), 9);
        EXPECT_EQ(page.getWidget(index), nullptr);
    }
    EXPECT_NE(dynamic_cast<DBPageBeiwanglu *>(page.getWidget(8)), nullptr);
    page.enableLeftLabel(40, true);
    page.switchIndexItem(13);
    EXPECT_TRUE(exportEnabled());
    EXPECT_EQ(page.categoryList()->currentRow(), 13);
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
