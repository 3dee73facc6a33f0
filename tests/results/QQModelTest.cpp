#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "QQModel.h"
#include "TestResultSource.h"

namespace {

QQModelItem row(const char *name, int chatCount, const char *lastTime = "", int check = 0)
{
    QQModelItem item;
    item.name = name;
    item.chatCount = chatCount;
    item.lastTime = lastTime;
    item.check = check;
    return item;
}

// The shown names in order, a ticked row marked with "+".
std::string shown(const QQModel &model)
{
    QStringList names;
    for (const QQModelItem &item : model.getData())
        names << item.name + (item.check == 2 ? "+" : "");
    return names.join(' ').toStdString();
}

// Friends as a reader lists them, by number: two without messages.
std::vector<QQModelItem> friends()
{
    return {row("Ann", 3, "2020-01-02 10:00:00"), row("Bob", 0), row("Bea", 9, "2019-05-01 08:00:00"),
            row("Cid", 0), row("Dan", 5, "2021-03-04 12:00:00")};
}

} // namespace

TEST(QQListModel, RowsArriveByMessageCountAndAnswerTheirTicks)
{
    QQModel model;
    model.initData(friends());
    EXPECT_EQ(shown(model), "Bea Dan Ann Bob Cid");
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_TRUE(model.setData(model.index(1, 0), 2, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, 0), 0, Qt::DisplayRole));
    const QVariant tick = model.data(model.index(1, 0), Qt::CheckStateRole);
    EXPECT_EQ(tick.userType(), qMetaTypeId<Qt::CheckState>());
    EXPECT_EQ(tick.toInt(), 2);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).value<QQModelItem>().name, "Dan");
    EXPECT_EQ(model.getItemData(model.index(1, 0))->check, 2);
    EXPECT_EQ(model.getItemData(model.index(7, 0)), nullptr);
    EXPECT_NE(QMetaType::type("QQModelItem"), int(QMetaType::UnknownType));
}

TEST(QQListModel, EachFilterStartsAgainFromEveryRow)
{
    struct Case {
        int flags;
        const char *text;
        const char *expected;
    };
    // Each step follows the one before it on the same model.
    const Case steps[] = {
        {2, "", "Bea Dan Ann"},               // hide empty
        {4, "B", "Bea Bob"},                  // a search brings back an empty row
        {2, "", "Bea Dan Ann"},               // hide empty again brings back the searched-out rows
        {4, "", "Bea Dan Ann Bob Cid"},       // an empty search shows all
        {4, "bo", ""},                        // case-sensitive
        {16, "ignored", "Bea Dan Ann Bob Cid"}, // all
    };
    QQModel model;
    model.initData(friends());
    for (const Case &step : steps) {
        model.filter(step.flags, step.text);
        EXPECT_EQ(shown(model), step.expected) << step.flags << " " << step.text;
    }
}

TEST(QQListModel, TicksSurviveFiltersAndSelectAllTicksOnlyShownRows)
{
    QQModel model;
    model.initData(friends());
    model.setData(model.index(4, 0), 2, Qt::CheckStateRole); // Cid
    model.filter(4, "B");
    model.selectAll(true);
    EXPECT_EQ(shown(model), "Bea+ Bob+");
    model.filter(16, "");
    EXPECT_EQ(shown(model), "Bea+ Dan Ann Bob+ Cid+");
}

TEST(QQListModel, SortsByModeKeepingRowsAFilterPutAside)
{
    struct Case {
        int mode;
        const char *expected;
    };
    const Case cases[] = {{1, "Bea Ann Dan"}, {2, "Dan Ann Bea"}, {3, "Ann Dan Bea"},
                          {4, "Bea Dan Ann"}, {0, "Bea Dan Ann"}, {5, "Bea Dan Ann"}};
    for (const Case &c : cases) {
        QQModel model;
        model.initData(friends());
        model.filter(2, "");
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.sort(c.mode);
        EXPECT_EQ(shown(model), c.expected) << c.mode;
        EXPECT_EQ(resets.count(), 1) << c.mode;
        // A filter brings the empty rows back and the order by count.
        model.filter(16, "");
        EXPECT_EQ(shown(model), "Bea Dan Ann Bob Cid") << c.mode;
    }
}

TEST(QQListModel, ANewAccountsRowsReplaceBothSetsAndTheBoxStatesStay)
{
    QQModel model;
    model.initData(friends());
    model.filter(2, "");
    model.setNochatSelect(true);
    model.setHeadcheckStatus(true);
    model.initData({row("Zed", 1)});
    model.filter(16, "");
    EXPECT_EQ(shown(model), "Zed");
    EXPECT_TRUE(model.isNochatSelect());
    model.clearData();
    model.filter(16, "");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isHeadcheckSelect());
    model.clearStatus();
    EXPECT_FALSE(model.isNochatSelect() || model.isHeadcheckSelect());
}

class QQRows : public ::testing::Test {
protected:
    // Paints the model's first row 360 x 36 on white.
    QImage paintRow(const QQModelItem &item)
    {
        model.initData({item});
        QImage image(360, 36, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 360, 36);
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    }
    // Whether some pixel of the area is (nearly) the text colour; text is
    // antialiased, so its darkest pixels are the pen's colour.
    static bool hasInk(const QImage &image, QRect area, QColor pen)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - pen.red()) + qAbs(c.green() - pen.green()) + qAbs(c.blue() - pen.blue()) < 40)
                    return true;
            }
        return false;
    }

    QQModel model;
    QQItemDeletegate delegate;
};

TEST_F(QQRows, ColumnsFollowTheRowWidthAndTheAvatar)
{
    QQModelItem item = row("Ann", 3);
    item.headImgPath = "/nowhere.png";
    model.initData({item});
    RecordItemDelegate::RowLayout layout = delegate.layoutRow(QRect(0, 0, 360, 36), model.index(0, 0));
    ASSERT_EQ(layout.columns.size(), 3u);
    EXPECT_EQ(layout.columns[0].box, QRect(QPoint(80, 0), QPoint(143, 35)));
    EXPECT_EQ(layout.columns[0].elideWidth, 64);
    EXPECT_EQ(layout.columns[1].box, QRect(QPoint(144, 0), QPoint(287, 35)));
    EXPECT_EQ(layout.columns[2].box, QRect(QPoint(288, 0), QPoint(359, 35)));
    EXPECT_EQ(layout.separators, (std::vector<int>{144, 288}));

    model.initData({row("Ann", 3)});
    layout = delegate.layoutRow(QRect(0, 0, 360, 36), model.index(0, 0));
    EXPECT_EQ(layout.columns[0].box, QRect(QPoint(55, 0), QPoint(149, 35)));
    EXPECT_EQ(layout.columns[0].elideWidth, 0);
}

TEST_F(QQRows, DeletedRowsAreRedAndAvatarsComeFromDiskOrTheUnknownHead)
{
    const QString avatar = testsupport::testDataFolder() + "/qqrows/7.png";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(avatar).path()));
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(avatar));

    QQModelItem item = row("Ann", 3, "2020-01-02 10:00:00");
    item.countText = "3(1)";
    item.deleted = true;
    item.headImgPath = avatar;
    QImage painted = paintRow(item);
    const QRect avatarSquare(55, 8, 20, 20);
    EXPECT_EQ(painted.pixelColor(avatarSquare.center()), QColor(Qt::blue));
    EXPECT_TRUE(hasInk(painted, QRect(288, 0, 72, 36), QColor(220, 0, 0)));

    item.deleted = false;
    item.headImgPath = avatar + ".missing";
    painted = paintRow(item);
    const QImage unknown =
        QImage(":/new/image/res/unknown.png").scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(painted.copy(avatarSquare).convertToFormat(QImage::Format_RGB32),
              [&] {
                  QImage expected(20, 20, QImage::Format_ARGB32);
                  expected.fill(Qt::white);
                  QPainter(&expected).drawImage(0, 0, unknown);
                  return expected.convertToFormat(QImage::Format_RGB32);
              }());
    EXPECT_FALSE(hasInk(painted, QRect(0, 0, 360, 36), QColor(220, 0, 0)));
    EXPECT_TRUE(hasInk(painted, QRect(288, 0, 72, 36), QColor(51, 51, 51)));
}
