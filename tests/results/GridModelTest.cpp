#include <gtest/gtest.h>

#include "GridModels.h"

namespace {

std::vector<WchatAttachDataItem> numberedTiles(int count)
{
    std::vector<WchatAttachDataItem> tiles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        tiles[size_t(i)].caption = QString::number(i);
    return tiles;
}

// A model of count numbered tiles laid out in columns, on a page.
void fill(WchatAttachModel &model, int count, int columns, int page)
{
    model.setItemSize(QSize(168, 168));
    model.updateLayout(columns * 168);
    model.initData(numberedTiles(count));
    model.setPage(page);
}

QString captionAt(const WchatAttachModel &model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).value<WchatAttachDataItem>().caption;
}

struct GeometryCase {
    int items, columns, page;
    int rows;
    const char *firstCaption;    // of cell (0, 0)
    const char *lastCellCaption; // of the last row's last cell; "" when empty
};

TEST(GridModel, LaysOutOnePageOfItemsAsRowsOfTiles)
{
    const GeometryCase cases[] = {
        {0, 5, 0, 0, "", ""},          {0, 5, 3, 0, "", ""},          {1, 5, 0, 1, "0", ""},
        {500, 5, 0, 100, "0", "499"},  {501, 5, 0, 100, "0", "499"},  {501, 5, 1, 1, "500", ""},
        {1000, 5, 1, 100, "500", "999"}, {1200, 5, 2, 40, "1000", "1199"}, {500, 6, 0, 84, "0", ""},
        {1000, 6, 1, 84, "500", ""},   {1200, 6, 2, 34, "1000", ""},  {1200, 5, 3, 0, "", ""},
    };
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.columns << " columns, page " << c.page);
        WchatAttachModel model;
        fill(model, c.items, c.columns, c.page);
        EXPECT_EQ(model.columnCount(), c.columns);
        ASSERT_EQ(model.rowCount(), c.rows);
        if (c.rows == 0)
            continue;
        EXPECT_EQ(captionAt(model, 0, 0), c.firstCaption);
        EXPECT_EQ(captionAt(model, c.rows - 1, c.columns - 1), c.lastCellCaption);
    }
}

TEST(GridModel, ColumnsAreWholeTilesAndNeverFewerThanOne)
{
    const int cases[][2] = {{900, 5}, {1007, 5}, {1008, 6}, {167, 1}, {0, 1}, {-50, 1}};
    for (const auto &c : cases) {
        WchatAttachModel model;
        model.setItemSize(QSize(168, 168));
        model.updateLayout(c[0]);
        EXPECT_EQ(model.columnCount(), c[1]) << "width " << c[0];
    }
    WchatAttachModel unsized;
    unsized.updateLayout(900);
    EXPECT_EQ(unsized.columnCount(), 1);
}

TEST(GridModel, EmptyCellsReadUntickedAndIgnoreTicks)
{
    WchatAttachModel model;
    fill(model, 501, 5, 1);
    for (int column = 1; column < 5; ++column) {
        const QModelIndex cell = model.index(0, column);
        EXPECT_EQ(model.data(cell, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        EXPECT_TRUE(model.setData(cell, Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(model.data(cell, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        EXPECT_TRUE(captionAt(model, 0, column).isEmpty());
    }
    std::vector<WchatAttachDataItem> all;
    model.getData(all);
    for (const WchatAttachDataItem &item : all)
        EXPECT_EQ(item.checkState, 0);

    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Checked, Qt::EditRole));
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

TEST(GridModel, TicksOnALaterPageReachTheItemsOfThatPage)
{
    std::vector<NotesAttachDataItem> notes(1000);
    NotesAttachModel model;
    model.setItemSize(QSize(168, 168));
    model.updateLayout(900);
    model.initData(notes);
    model.setPage(1);
    ASSERT_TRUE(model.setData(model.index(2, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(2, 3), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    model.getData(notes);
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(notes[i].checkState, i == 500 + 2 * 5 + 3 ? Qt::Checked : Qt::Unchecked) << i;
}

TEST(GridModel, SelectAllTicksAndUnticksEveryPage)
{
    WchatAttachModel model;
    fill(model, 1200, 5, 0);
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    std::vector<WchatAttachDataItem> all;
    for (bool select : {true, false}) {
        model.selectAll(select);
        model.getData(all);
        ASSERT_EQ(all.size(), 1200u);
        for (const WchatAttachDataItem &item : all)
            ASSERT_EQ(item.checkState, select ? Qt::Checked : Qt::Unchecked);
    }
    model.clearData();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 5);
}

} // namespace
