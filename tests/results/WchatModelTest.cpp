#include <QImage>
#include <QPixmap>
#include <map>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ResultTypes.h"
#include "WchatModel.h"

namespace {

// Four contacts in the count order: Dave (12), Alice (5), Bo (1), Chen (0).
std::vector<WchatDataItem> contacts()
{
    struct Row {
        const char *name, *pinyin, *time, *count;
        int messages;
        bool deleted;
    };
    const Row rows[] = {{"Alice", "alice", "2024-03-02 10:00:00", "5", 5, false},
                        {"陈", "chen", "2024-01-09 08:00:00", "0", 0, false},
                        {"Dave", "dave", "2023-12-31 23:59:59", "12(2)", 12, true},
                        {"Bo", "bo", "2024-05-05 05:05:05", "0(3)", 1, true}};
    std::vector<WchatDataItem> items;
    for (const Row &row : rows) {
        WchatDataItem item;
        item.id = static_cast<int>(items.size()) + 1;
        item.name = QString::fromUtf8(row.name);
        item.pinyin = row.pinyin;
        item.time = row.time;
        item.count = row.count;
        item.msgCount = row.messages;
        item.hasDeleted = row.deleted;
        items.push_back(item);
    }
    return items;
}

QStringList shownNames(const WchatModel &model)
{
    QStringList names;
    for (const WchatDataItem &item : model.getData())
        names << item.name;
    return names;
}

class WchatLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerResultTypes();
        model.initData(contacts());
    }
    WchatModel model;
};

TEST_F(WchatLists, EachFilterStartsFromEveryRowAndShowsTheCountOrder)
{
    struct Case {
        int flags;
        const char *text;
        QStringList shown;
    };
    const QString chen = QString::fromUtf8("陈");
    const Case cases[] = {
        {FILTER_SHOW_ALL, "", {"Dave", "Alice", "Bo", chen}},
        {FILTER_SEARCH, "", {"Dave", "Alice", "Bo", chen}},
        // "0(3)" is not "0": Bo has messages.
        {FILTER_KEEP_CHATTED, "", {"Dave", "Alice", "Bo"}},
        {FILTER_KEEP_DELETED, "", {"Dave", "Bo"}},
        {FILTER_KEEP_CHATTED | FILTER_KEEP_DELETED, "zzz", {"Dave", "Bo"}},
        // Pinyin first, then the name; case-sensitive.
        {FILTER_SEARCH, "a", {"Dave", "Alice"}},
        {FILTER_SEARCH, "A", {"Alice"}},
        {FILTER_SEARCH, "陈", {chen}},
        {FILTER_SEARCH, "x", {}},
        {0, "", {}},
        {32, "", {}},
        // Rows put aside by the filters above all come back.
        {FILTER_SHOW_ALL, "", {"Dave", "Alice", "Bo", chen}},
    };
    EXPECT_EQ(shownNames(model), cases[0].shown);
    for (const Case &c : cases) {
        model.sort(SORT_TIME_ASCENDING);
        model.filter(c.flags, QString::fromUtf8(c.text));
        EXPECT_EQ(shownNames(model), c.shown) << c.flags << " " << c.text;
        EXPECT_EQ(model.rowCount(), c.shown.size());
    }
}

TEST_F(WchatLists, SortsTheShownRowsOnly)
{
    model.filter(FILTER_KEEP_CHATTED, QString());
    const struct {
        int mode;
        QStringList shown;
    } cases[] = {
        {SORT_TIME_ASCENDING, {"Dave", "Alice", "Bo"}},
        {SORT_TIME_DESCENDING, {"Bo", "Alice", "Dave"}},
        {SORT_COUNT_ASCENDING, {"Bo", "Alice", "Dave"}},
        {SORT_COUNT_DESCENDING, {"Dave", "Alice", "Bo"}},
        {SORT_TIME_ASCENDING, {"Dave", "Alice", "Bo"}},
        {0, {"Dave", "Alice", "Bo"}},
        {5, {"Dave", "Alice", "Bo"}},
    };
    for (const auto &c : cases) {
        model.sort(c.mode);
        EXPECT_EQ(shownNames(model), c.shown) << c.mode;
    }
}

TEST_F(WchatLists, TicksStayWithTheirRowsWhileTheyAreAside)
{
    model.filter(FILTER_KEEP_DELETED, QString());
    model.selectAll(true);
    model.filter(FILTER_SHOW_ALL, QString());
    std::map<QString, int> ticks;
    for (const WchatDataItem &item : model.getData())
        ticks[item.name] = item.checkState;
    EXPECT_EQ(ticks, (std::map<QString, int>{{"Dave", 2}, {"Bo", 2}, {"Alice", 0}, {QString::fromUtf8("陈"), 0}}));
}

// The rows of an account cleared away never come back under the next one.
TEST_F(WchatLists, ClearingAndLoadingDropTheRowsPutAside)
{
    model.filter(FILTER_KEEP_DELETED, QString());
    model.clearData();
    model.filter(FILTER_SHOW_ALL, QString());
    EXPECT_EQ(model.rowCount(), 0);

    model.initData(contacts());
    model.filter(FILTER_KEEP_DELETED, QString());
    model.initData({contacts()[0]});
    model.filter(FILTER_SHOW_ALL, QString());
    EXPECT_EQ(shownNames(model), QStringList{"Alice"});
}

TEST_F(WchatLists, KeepsThePageStatesUntilCleared)
{
    model.setHeadcheckStatus(true);
    model.setNochatSelect(true);
    model.setHideNormalSelect(true);
    model.filter(FILTER_SHOW_ALL, QString());
    EXPECT_TRUE(model.isHeadcheckSelect() && model.isNochatSelect() && model.isHideNormalSelect());
    model.clearStatus();
    EXPECT_FALSE(model.isHeadcheckSelect() || model.isNochatSelect() || model.isHideNormalSelect());
}

// Rows of the delegate, painted at a known place.
class WchatRows : public ::testing::Test {
protected:
    static constexpr int ROW_TOP = 72;
    const QRect area{0, ROW_TOP, 360, 36};

    void SetUp() override
    {
        registerResultTypes();
        ASSERT_TRUE(cache.isValid());
    }

    QImage paintRow(const WchatDataItem &item)
    {
        model.initData({item});
        QImage image(area.width(), area.bottom() + 1, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = area;
        option.state = QStyle::State_Enabled;
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    }

    static QImage headOf(const QImage &row) { return row.copy(55, ROW_TOP + 8, 20, 20); }

    // Whether any pixel of the columns x1..x2 of the row is not white.
    static bool inked(const QImage &row, int x1, int x2)
    {
        for (int y = ROW_TOP; y < ROW_TOP + 36; ++y)
            for (int x = x1; x <= x2; ++x)
                if (row.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    }

    QTemporaryDir cache;
    WchatModel model;
    WchatItemDelegate delegate;
};

TEST_F(WchatRows, PaintTheHeadImageOfTheCacheOrTheDefaultOne)
{
    QImage blue(64, 64, QImage::Format_RGB32);
    blue.fill(QColor(20, 40, 200));
    ASSERT_TRUE(blue.save(cache.filePath("7.png")));
    WchatDataItem item = contacts()[0];

    item.headImgPath = cache.filePath("7");
    const QImage cached = headOf(paintRow(item));
    EXPECT_EQ(cached.pixel(10, 10), QColor(20, 40, 200).rgb());

    item.headImgPath = cache.filePath("8");
    const QImage expected = QPixmap(":/new/image/res/unknown.png")
                                .scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .toImage();
    QImage onWhite(20, 20, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, expected);
    EXPECT_EQ(headOf(paintRow(item)), onWhite);
}

TEST_F(WchatRows, ARowWithoutHeadImageStartsItsNameWhereTheImageWouldBe)
{
    WchatDataItem item = contacts()[0];
    item.name = "WWWWWWWWWWWWWWWWWWWWWWWWWW";
    item.headImgPath = cache.filePath("none");
    const QImage withHead = paintRow(item);
    EXPECT_FALSE(inked(withHead, 76, 79));
    EXPECT_TRUE(inked(withHead, 80, 90));

    item.headImgPath.clear();
    const QImage bare = paintRow(item);
    EXPECT_TRUE(inked(bare, 55, 60));
    // Cut at its column, clear of the time column.
    EXPECT_FALSE(inked(bare, 150, 155));
}

} // namespace
