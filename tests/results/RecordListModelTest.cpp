#include <QAbstractItemModelTester>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "RecordItemDelegate.h"
#include "RecordListModel.h"
#include "ResultTypes.h"

namespace {

template <typename Item>
std::vector<Item> itemsWithStates(std::initializer_list<int> states)
{
    std::vector<Item> items;
    for (int state : states) {
        Item item;
        item.title = QString("title %1").arg(items.size());
        item.checkState = state;
        items.push_back(item);
    }
    return items;
}

template <typename Item>
class RecordModel : public ::testing::Test {};

using ItemTypes = ::testing::Types<SafariDataItem, NotesDataItem, CalendarDataItem, RemindersDataItem>;
TYPED_TEST_SUITE(RecordModel, ItemTypes);

TYPED_TEST(RecordModel, AnswersTicksAsCheckStatesAndWholeItemsOtherwise)
{
    RecordListModel<TypeParam> model;
    model.initData(itemsWithStates<TypeParam>({0, 2}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 1);

    const QVariant tick = model.data(model.index(1, 0), Qt::CheckStateRole);
    EXPECT_EQ(tick.userType(), qMetaTypeId<Qt::CheckState>());
    EXPECT_EQ(tick.toInt(), 2);
    for (int role : {int(Qt::DisplayRole), int(Qt::SizeHintRole), int(Qt::FontRole)}) {
        const QVariant whole = model.data(model.index(1, 0), role);
        ASSERT_TRUE(whole.canConvert<TypeParam>()) << role;
        EXPECT_EQ(whole.value<TypeParam>().title, "title 1");
    }
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::CheckStateRole).isValid());

    EXPECT_FALSE(model.setData(model.index(0, 0), 2, Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), 2, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), 0);
    EXPECT_TRUE(model.setData(model.index(0, 0), QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));

    std::vector<TypeParam> out = itemsWithStates<TypeParam>({0, 0, 0});
    model.getData(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].checkState, 2);
    EXPECT_EQ(out[1].title, "title 1");
}

TYPED_TEST(RecordModel, SelectAllAndClearResetTheModelEvenWhenEmpty)
{
    RecordListModel<TypeParam> model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.selectAll(true);
    model.clearData();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);

    model.initData(itemsWithStates<TypeParam>({0, 1, 2}));
    model.selectAll(true);
    std::vector<TypeParam> out;
    model.getData(out);
    for (const TypeParam &item : out)
        EXPECT_EQ(item.checkState, 2);
    model.selectAll(false);
    model.getData(out);
    for (const TypeParam &item : out)
        EXPECT_EQ(item.checkState, 0);
    model.clearData();
    EXPECT_EQ(model.rowCount(), 0);
}

QStringList testerFailures;

void keepTesterFailure(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "qt.modeltest")
        testerFailures << message;
}

TYPED_TEST(RecordModel, PassesTheItemModelTester)
{
    testerFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepTesterFailure);
    {
        RecordListModel<TypeParam> model;
        // Warnings only: data() answers whole items, never text, by design.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.initData(itemsWithStates<TypeParam>({0, 2, 0}));
        model.selectAll(true);
        model.clearData();
        model.initData(itemsWithStates<TypeParam>({2}));
    }
    qInstallMessageHandler(previous);
    for (const QString &failure : testerFailures)
        EXPECT_TRUE(failure.contains("canConvert<QString>")) << failure.toStdString();
}

TEST(ResultTypes, AreRegisteredUnderTheirClassNames)
{
    registerResultTypes();
    for (const char *name : {"TextmsgDataItem", "SafariDataItem", "NotesDataItem", "NotesAttachDataItem",
                             "CalendarDataItem", "RemindersDataItem"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
    EXPECT_EQ(QMetaType::type("SafariDataItem"), qMetaTypeId<SafariDataItem>());
}

class TickToggle : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.initData(itemsWithStates<NotesDataItem>({2, 1, 0}));
        option.rect = QRect(0, 36, 360, 36);
    }
    bool send(QEvent::Type type, QPoint at, Qt::MouseButton button, int row)
    {
        QMouseEvent event(type, at, button, button, Qt::NoModifier);
        return delegate.editorEvent(&event, &model, option, model.index(row, 0));
    }
    int tick(int row) const { return model.data(model.index(row, 0), Qt::CheckStateRole).toInt(); }

    NotesModel model;
    NotesItemDelegate delegate;
    QStyleOptionViewItem option;
};

TEST_F(TickToggle, ALeftReleaseOnTheRowFlipsItsTick)
{
    EXPECT_TRUE(send(QEvent::MouseButtonRelease, {100, 50}, Qt::LeftButton, 0));
    EXPECT_EQ(tick(0), 0);
    EXPECT_TRUE(send(QEvent::MouseButtonRelease, {359, 71}, Qt::LeftButton, 1));
    EXPECT_EQ(tick(1), 2); // any value but 2 counts as unticked
    EXPECT_TRUE(send(QEvent::MouseButtonRelease, {0, 36}, Qt::LeftButton, 2));
    EXPECT_EQ(tick(2), 2);
}

TEST_F(TickToggle, OtherButtonsEventsAndPlacesChangeNothing)
{
    EXPECT_FALSE(send(QEvent::MouseButtonRelease, {100, 50}, Qt::RightButton, 0));
    EXPECT_FALSE(send(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton, 0));
    EXPECT_FALSE(send(QEvent::MouseButtonDblClick, {100, 50}, Qt::LeftButton, 0));
    EXPECT_FALSE(send(QEvent::MouseButtonRelease, {100, 10}, Qt::LeftButton, 0));
    EXPECT_EQ(tick(0), 2);
    EXPECT_EQ(delegate.createEditor(nullptr, option, model.index(0, 0)), nullptr);
}

// The columns of the four kinds of row in a row 360 pixels wide at x 0.
TEST(RowColumns, FollowTheRowWidth)
{
    struct Expected {
        std::vector<std::pair<int, int>> boxes;
        std::vector<int> elide;
        std::vector<int> separators;
    };
    const QRect row(0, 0, 360, 36);
    SafariModel safari;
    safari.initData(itemsWithStates<SafariDataItem>({0}));
    NotesModel notes;
    notes.initData(itemsWithStates<NotesDataItem>({0}));
    CalendarModel calendar;
    calendar.initData(itemsWithStates<CalendarDataItem>({0}));
    RemindersModel reminders;
    reminders.initData(itemsWithStates<RemindersDataItem>({0}));
    SafariItemDelegate safariRows;
    NotesItemDelegate notesRows;
    CalendarItemDelegate calendarRows;
    RemindersItemDelegate reminderRows;

    const std::vector<std::pair<RecordItemDelegate::RowLayout, Expected>> cases = {
        {safariRows.layoutRow(row, safari.index(0, 0)), {{{54, 205}, {216, 359}}, {152, 0}, {216}}},
        {notesRows.layoutRow(row, notes.index(0, 0)), {{{54, 223}, {210, 369}}, {165, 0}, {220}}},
        {calendarRows.layoutRow(row, calendar.index(0, 0)), {{{54, 179}, {195, 354}}, {0, 0}, {180}}},
        {reminderRows.layoutRow(row, reminders.index(0, 0)),
         {{{54, 169}, {170, 299}, {295, 364}}, {116, 0, 0}, {170, 300}}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const RecordItemDelegate::RowLayout &layout = cases[k].first;
        const Expected &expected = cases[k].second;
        ASSERT_EQ(layout.columns.size(), expected.boxes.size()) << k;
        for (size_t c = 0; c < layout.columns.size(); ++c) {
            const RecordItemDelegate::Column &column = layout.columns[c];
            EXPECT_EQ(column.box.left(), expected.boxes[c].first) << k << "/" << c;
            EXPECT_EQ(column.box.right(), expected.boxes[c].second) << k << "/" << c;
            EXPECT_EQ(column.box.height(), RecordItemDelegate::ROW_HEIGHT);
            EXPECT_EQ(column.elideWidth, expected.elide[c]) << k << "/" << c;
            EXPECT_EQ(bool(column.alignment & Qt::AlignLeft), c == 0) << k << "/" << c;
        }
        EXPECT_EQ(layout.separators, expected.separators) << k;
        EXPECT_EQ(layout.columns[0].text, "title 0") << k;
    }
    EXPECT_EQ(RecordItemDelegate::checkBoxRect(QRect(0, 0, 360, 36)), QRect(QPoint(20, 10), QPoint(35, 25)));
    // Without a main window the rows take the designed window width.
    EXPECT_EQ(notesRows.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(360, 36));
}

TEST(RowColumns, ReminderStatusFollowsTheDoneFlagOnly)
{
    std::vector<RemindersDataItem> items(2);
    items[0].done = true;
    items[1].completeTime = "2020-01-01 10:00:00";
    RemindersModel model;
    model.initData(items);
    RemindersItemDelegate rows;
    const QRect row(0, 0, 360, 36);
    EXPECT_EQ(rows.layoutRow(row, model.index(0, 0)).columns.at(2).text, "已完成");
    EXPECT_EQ(rows.layoutRow(row, model.index(1, 0)).columns.at(2).text, "未完成");
}

} // namespace
