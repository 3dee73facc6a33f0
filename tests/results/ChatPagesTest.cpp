#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "ChatListColumn.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "OptionItem.h"
#include "ResultTypes.h"
#include "TestResultSource.h"
#include "WchatModel.h"
#include "detail_head_title.h"

// The list column that both chat pages share, driven through each page
// without a result page: no backup, so no chat is written.
namespace {

struct WchatPage {
    using Page = DBPageDetailWeixin;
    using Item = WchatDataItem;
    static Item row(const char *name, int messages)
    {
        Item item;
        item.name = name;
        item.pinyin = item.name.toLower();
        item.count = QString::number(messages);
        item.msgCount = messages;
        item.time = QString("2024-01-%1 00:00:00").arg(10 + messages);
        return item;
    }
    static WchatModel *list(Page &page, int tab) { return page.list(tab); }
    static detail_head_title *head(Page &page) { return page.headPanel(); }
    static void showAccount(Page &page, const QString &key) { page.accountKey = key; }
    // The second list holds chat rooms, not QQ groups.
    static constexpr bool SECOND_LIST_IS_QQ_GROUPS = false;
};

struct QQPage {
    using Page = DBPageDetailQQ;
    using Item = QQModelItem;
    static Item row(const char *name, int messages)
    {
        Item item;
        item.name = name;
        item.countText = QString::number(messages);
        item.chatCount = messages;
        item.lastTime = QString("2024-01-%1 00:00:00").arg(10 + messages);
        return item;
    }
    static QQModel *list(Page &page, int tab) { return page.list(tab); }
    static detail_head_title *head(Page &page) { return page.headPanel(); }
    static void showAccount(Page &page, const QString &key) { page.currentAccount = key; }
    static constexpr bool SECOND_LIST_IS_QQ_GROUPS = true;
};

template <typename Kind>
class ChatPages : public ::testing::Test {
protected:
    using Item = typename Kind::Item;
    enum { FIRST, SECOND };

    void SetUp() override
    {
        registerResultTypes();
        fill(page);
        page.resize();
        page.show();
    }

    static void fill(typename Kind::Page &filled)
    {
        Kind::list(filled, FIRST)->initData({Kind::row("Amy", 4), Kind::row("Ben", 0), Kind::row("Cal", 7)});
        Kind::list(filled, SECOND)->initData({Kind::row("Room one", 9), Kind::row("Room two", 0),
                                              Kind::row("Room three", 5)});
    }

    QStringList names(int tab)
    {
        QStringList shown;
        for (const Item &item : Kind::list(page, tab)->getData())
            shown << item.name;
        return shown;
    }
    bool allTicked(int tab)
    {
        for (const Item &item : Kind::list(page, tab)->getData())
            if (tickOf(item) == Qt::Unchecked)
                return false;
        return true;
    }

    ChatListColumn *column() { return page.column(); }
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    testsupport::TestResultSource source;
    typename Kind::Page page{source};
};

using Kinds = ::testing::Types<WchatPage, QQPage>;
TYPED_TEST_SUITE(ChatPages, Kinds);

TYPED_TEST(ChatPages, SortButtonsToggleTheirOrderAndCaptionForEveryTabOfThePage)
{
    QPushButton *time = this->column()->timeButton(), *count = this->column()->countButton();
    const struct {
        QPushButton *button;
        const char *caption;
        QStringList friends;
    } clicks[] = {
        {time, "最后日期 ▲", {"Ben", "Amy", "Cal"}},
        {time, "最后日期 ▼", {"Cal", "Amy", "Ben"}},
        {count, "总数 ▲", {"Ben", "Amy", "Cal"}},
    };
    for (const auto &step : clicks) {
        this->click(step.button);
        EXPECT_EQ(step.button->text(), step.caption);
        EXPECT_EQ(this->names(0), step.friends) << step.caption;
    }

    // The other tab keeps the toggle: its first click sorts descending.
    this->page.itemQunClick();
    this->click(count);
    EXPECT_EQ(count->text(), "总数 ▼");
    EXPECT_EQ(this->names(1), QStringList({"Room one", "Room three", "Room two"}));
    EXPECT_EQ(this->names(0), QStringList({"Ben", "Amy", "Cal"})) << "the hidden list keeps its order";

    // The toggles belong to the page: another page starts ascending.
    typename TypeParam::Page other{this->source};
    this->fill(other);
    QTest::mouseClick(other.column()->countButton(), Qt::LeftButton);
    EXPECT_EQ(other.column()->countButton()->text(), "总数 ▲");
}

TYPED_TEST(ChatPages, EachTabPutsBackItsListsBoxesAndAnEmptyListHidesTheHeadPanel)
{
    ChatListColumn *column = this->column();
    this->page.itemQunClick();
    EXPECT_EQ(this->page.getSelectModel(), TypeParam::list(this->page, 1));
    EXPECT_TRUE(column->tab(1)->isSelect() && !column->tab(0)->isSelect());
    this->click(column->selectAllBox());
    EXPECT_TRUE(this->allTicked(1));
    EXPECT_FALSE(this->allTicked(0)) << "select-all ticks the shown list only";
    this->click(column->hideEmptyBox());
    EXPECT_EQ(this->names(1), QStringList({"Room one", "Room three"}));
    if (column->hideNormalBox())
        this->click(column->hideNormalBox());
    EXPECT_EQ(this->names(0), QStringList({"Cal", "Amy", "Ben"})) << "the hide box filters the shown list only";

    this->page.itemFriendClick();
    EXPECT_EQ(column->table()->model(), TypeParam::list(this->page, 0));
    EXPECT_FALSE(column->selectAllBox()->isChecked() || column->hideEmptyBox()->isChecked());
    EXPECT_FALSE(column->hideNormalBox() && column->hideNormalBox()->isChecked());
    EXPECT_FALSE(TypeParam::head(this->page)->isHidden());
    this->page.itemQunClick();
    EXPECT_TRUE(column->selectAllBox()->isChecked() && column->hideEmptyBox()->isChecked());
    EXPECT_TRUE(!column->hideNormalBox() || column->hideNormalBox()->isChecked());

    TypeParam::list(this->page, 0)->initData({});
    this->page.resetListStatus();
    EXPECT_EQ(this->page.getSelectModel(), TypeParam::list(this->page, 0));
    EXPECT_TRUE(TypeParam::head(this->page)->isHidden());
    this->page.itemQunClick();
    EXPECT_FALSE(column->selectAllBox()->isChecked() || column->hideEmptyBox()->isChecked());
}

TYPED_TEST(ChatPages, AnExportTakesTheRowsOfTheListShownAndTheAccount)
{
    using Item = typename TypeParam::Item;
    TypeParam::showAccount(this->page, "account key");
    this->page.itemQunClick();
    this->click(this->column()->hideEmptyBox());
    TypeParam::list(this->page, 1)->setData(TypeParam::list(this->page, 1)->index(0, 0), Qt::Checked,
                                            Qt::CheckStateRole);
    const PageRecords records = this->page.records();
    QStringList rows;
    for (const Item &item : itemsOf<Item>(records))
        rows << item.name + (tickOf(item) == Qt::Checked ? "+" : "");
    EXPECT_EQ(rows, QStringList({"Room one+", "Room three"})) << "the shown rows only, with their ticks";
    EXPECT_EQ(records.account, "account key");
    EXPECT_EQ(records.groups, TypeParam::SECOND_LIST_IS_QQ_GROUPS);

    this->page.itemFriendClick();
    EXPECT_FALSE(this->page.records().groups);
    this->column()->tab(0)->changeStatus(false);
    EXPECT_FALSE(this->page.records().exportable()) << "no list chosen, nothing to export";
}

TYPED_TEST(ChatPages, ListHeaderAndHeadPanelFollowTheWindowWidth)
{
    // Without a main window the rows are measured for a window 1080 wide.
    EXPECT_EQ(this->column()->selectAllBox()->width(), 135);
    EXPECT_EQ(this->column()->timeButton()->width(), 144);
    EXPECT_EQ(this->column()->countButton()->width(), 72);
    EXPECT_EQ(TypeParam::head(this->page)->width(), 540);
    EXPECT_EQ(TypeParam::head(this->page)->height(), 80);
}

} // namespace
