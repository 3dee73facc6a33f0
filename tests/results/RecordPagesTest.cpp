#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "DBPageBeiwanglu.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "TestResultSource.h"
#include "ui_calendar_view.h"
#include "ui_notes_view.h"
#include "ui_reminder_view.h"
#include "ui_safari_view.h"

namespace {

// What the list tests need to know of one kind of page.
struct NotesPage {
    using Page = DBPageBeiwanglu;
    using Item = NotesDataItem;
    static std::vector<Item> &records(DBHolder &store) { return store.notesItems; }
};
struct CalendarPage {
    using Page = DBPageRili;
    using Item = CalendarDataItem;
    static std::vector<Item> &records(DBHolder &store) { return store.calendarItems; }
};
struct RemindersPage {
    using Page = DBPageTixing;
    using Item = RemindersDataItem;
    static std::vector<Item> &records(DBHolder &store) { return store.remindersItems; }
};
struct SafariPage {
    using Page = DBPageSafari;
    using Item = SafariDataItem;
    static std::vector<Item> &records(DBHolder &store) { return store.safariItems; }
};

template <typename Kind>
class RecordListPages : public ::testing::Test {
protected:
    using Item = typename Kind::Item;

    void SetUp() override
    {
        for (const char *title : {"first", "second", "third"}) {
            Item item;
            item.title = title;
            Kind::records(source.store()).push_back(item);
        }
        page.setFixedHeight(500);
        page.show();
    }
    QString shownTitle() const { return page.panel->ui->titleLabel->text(); }
    std::vector<int> ticks() const
    {
        std::vector<Item> rows;
        page.model->getData(rows);
        std::vector<int> states;
        for (const Item &row : rows)
            states.push_back(row.checkState);
        return states;
    }
    void clickRow(int row)
    {
        QTableView *view = page.tableView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page.model->index(row, 0)).center());
    }

    testsupport::TestResultSource source;
    typename Kind::Page page{source};
};

using Kinds = ::testing::Types<NotesPage, CalendarPage, RemindersPage, SafariPage>;
TYPED_TEST_SUITE(RecordListPages, Kinds);

TYPED_TEST(RecordListPages, LoadingShowsTheFirstRecordWithNothingTicked)
{
    this->page.updateUI();
    EXPECT_EQ(this->page.model->rowCount(), 3);
    EXPECT_EQ(this->shownTitle(), "first");
    EXPECT_EQ(this->ticks(), std::vector<int>({0, 0, 0}));
    // The rows take the delegate's height, plus the grid line.
    EXPECT_EQ(this->page.tableView()->rowHeight(0), RecordItemDelegate::ROW_HEIGHT + 1);
    EXPECT_EQ(this->page.width(), RecordListPage::PAGE_WIDTH);

    // An empty list empties the model and leaves the panel as it was.
    TypeParam::records(this->source.store()).clear();
    this->page.updateUI();
    EXPECT_EQ(this->page.model->rowCount(), 0);
    EXPECT_EQ(this->shownTitle(), "first");
}

TYPED_TEST(RecordListPages, AClickShowsTheRowsOwnRecordAndFlipsItsTick)
{
    this->page.updateUI();
    // The store may change under a loaded list; the page shows what it lists.
    TypeParam::records(this->source.store()).clear();
    this->clickRow(1);
    EXPECT_EQ(this->shownTitle(), "second");
    EXPECT_EQ(this->ticks(), std::vector<int>({0, 2, 0}));
    this->clickRow(1);
    EXPECT_EQ(this->ticks(), std::vector<int>({0, 0, 0}));
}

TYPED_TEST(RecordListPages, SelectAllTicksEveryRowAndSingleClicksLeaveTheBox)
{
    this->page.updateUI();
    auto *box = this->page.template findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "选择全部");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(this->ticks(), std::vector<int>({2, 2, 2}));
    this->clickRow(2);
    EXPECT_EQ(this->ticks(), std::vector<int>({2, 2, 0}));
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(this->ticks(), std::vector<int>({0, 0, 0}));

    this->page.clearData();
    EXPECT_EQ(this->page.model->rowCount(), 0);
    EXPECT_EQ(this->shownTitle(), "third");
}

// Every label that shows a record's text shows it as plain text.
std::vector<QLabel *> valueLabels(QWidget *panel)
{
    std::vector<QLabel *> values;
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (label->objectName().endsWith("Label") && label->objectName() != "imageLabel")
            values.push_back(label);
    return values;
}

TEST(DetailPanels, ShowBackupTextAsPlainText)
{
    notes_view notes;
    calendar_view calendar;
    reminder_view reminder;
    safari_view safari;
    const std::pair<QWidget *, size_t> panels[] = {{&notes, 3}, {&calendar, 4}, {&reminder, 4}, {&safari, 3}};
    for (const auto &panel : panels) {
        const std::vector<QLabel *> values = valueLabels(panel.first);
        EXPECT_EQ(values.size(), panel.second) << panel.first->objectName().toStdString();
        for (QLabel *label : values)
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

TEST(DetailPanels, NotesShowThePlaceholdersThenTheRecord)
{
    notes_view panel;
    EXPECT_EQ(panel.ui->titleLabel->text(), "未知");
    EXPECT_EQ(panel.ui->timeLabel->text(), "未知");
    EXPECT_EQ(panel.ui->contentLabel->text(), "无");

    NotesDataItem note{"<b>购物</b>", "牛奶", "2021-03-04 05:06:07", 0};
    panel.updateItem(&note);
    EXPECT_EQ(panel.ui->titleLabel->text(), "<b>购物</b>");
    EXPECT_EQ(panel.ui->timeLabel->text(), "2021-03-04 05:06:07");
    EXPECT_EQ(panel.ui->contentLabel->text(), "牛奶");
    EXPECT_FALSE(panel.ui->contentLabel->wordWrap());
    note.content.clear();
    panel.updateItem(&note);
    EXPECT_EQ(panel.ui->contentLabel->text(), "无");
}

TEST(DetailPanels, CalendarShowsTheModificationTimeAndNoDescription)
{
    calendar_view panel;
    panel.show();
    EXPECT_EQ(panel.ui->titleLabel->text(), "TextLabel22");
    const CalendarDataItem event{"会议", "secret description", "2021-01-01 08:00:00", "2021-01-02 09:00:00",
                                 "2021-01-02 10:00:00", 0};
    panel.updateItem(&event);
    EXPECT_EQ(panel.ui->titleLabel->text(), "会议");
    EXPECT_EQ(panel.ui->createTimeLabel->text(), "2021-01-01 08:00:00");
    EXPECT_EQ(panel.ui->startTimeLabel->text(), "2021-01-02 09:00:00");
    EXPECT_EQ(panel.ui->finishTimeLabel->text(), "2021-01-02 10:00:00");
    for (QLabel *label : panel.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains("secret")) << label->objectName().toStdString();
}

TEST(DetailPanels, ALongCalendarTitleEndsInAnEllipsisWithTheWholeInItsTooltip)
{
    calendar_view panel;
    panel.resize(300, 490);
    panel.show();
    const QString title = "Super interesting meeting about the <b>quarterly</b> plans";
    const CalendarDataItem event{title, "", "2021-01-01 08:00:00", "", "", 0};
    panel.updateItem(&event);
    const QString shown = panel.ui->titleLabel->text();
    EXPECT_TRUE(shown.startsWith("Super") && shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(panel.ui->titleLabel->fontMetrics().horizontalAdvance(shown), 300 - 40);
    EXPECT_TRUE(panel.ui->titleLabel->toolTip().contains(title.toHtmlEscaped()));
    panel.resize(1000, 490);
    EXPECT_EQ(panel.ui->titleLabel->text(), title);
}

// Loaded while its page is hidden, as when the scan ends on another page: the
// long title still leaves the list its width when the page is shown.
TEST(DetailPanels, ALongCalendarTitleLeavesTheListItsWidth)
{
    testsupport::TestResultSource source;
    DBPageRili page{source};
    page.setFixedHeight(500);
    CalendarDataItem event;
    event.title = "项目周会";
    source.store().calendarItems = {event};
    page.updateUI();
    page.show();
    QApplication::processEvents();
    const int listWidth = page.tableView()->width();

    page.hide();
    source.store().calendarItems[0].title = QString("第三季度产品发布计划与市场推广安排讨论").repeated(4);
    page.updateUI();
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.tableView()->width(), listWidth);
    QLabel *title = page.panel->ui->titleLabel;
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_LE(title->mapTo(page.panel, QPoint(title->fontMetrics().horizontalAdvance(title->text()), 0)).x(),
              page.panel->width());
}

TEST(DetailPanels, ReminderStatusFollowsTheDoneFlag)
{
    reminder_view panel;
    RemindersDataItem reminder{"买菜", "", "2021-01-01 08:00:00", "", true, 0};
    panel.updateItem(&reminder);
    EXPECT_EQ(panel.ui->statusLabel->text(), "已完成");
    EXPECT_EQ(panel.ui->createTimeLabel->text(), "2021-01-01 08:00:00");
    reminder.done = false;
    reminder.completeTime = "2021-01-02 08:00:00";
    panel.updateItem(&reminder);
    EXPECT_EQ(panel.ui->statusLabel->text(), "未完成");
    EXPECT_EQ(panel.ui->finishTimeLabel->text(), "2021-01-02 08:00:00");
}

TEST(DetailPanels, SafariShowsTitleTimeAndAddress)
{
    safari_view panel;
    const SafariDataItem visit{"<i>新闻</i>", "https://example.com/?a=1&b=<2>", "2021-05-06 07:08:09", 0};
    panel.updateItem(&visit);
    EXPECT_EQ(panel.ui->titleLabel->text(), "<i>新闻</i>");
    EXPECT_EQ(panel.ui->scantimeLabel->text(), "2021-05-06 07:08:09");
    EXPECT_EQ(panel.ui->htmlLabel->text(), "https://example.com/?a=1&b=<2>");
}

} // namespace
