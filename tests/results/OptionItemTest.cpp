#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "OptionItem.h"

namespace {

const QColor BAR(0, 196, 73);

QString solidPicture(const QTemporaryDir &dir, const char *name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

QImage paint(OptionItem &tab)
{
    tab.resize(100, 58);
    return tab.grab().toImage();
}

TEST(OptionItem, SelectedTabShowsItsPictureInTheFixedBoxAndTheBar)
{
    QTemporaryDir dir;
    OptionItem tab;
    // The selected picture is wider than the box; it is still drawn 30 x 22,
    // centred by the width of the unselected picture.
    tab.Init(solidPicture(dir, "plain.png", QSize(30, 22), Qt::gray),
             solidPicture(dir, "chosen.png", QSize(40, 22), Qt::blue), "好友");
    EXPECT_FALSE(tab.isSelect());
    QImage plain = paint(tab);
    EXPECT_EQ(plain.pixelColor(50, 10), QColor(Qt::gray));
    EXPECT_NE(plain.pixelColor(50, 57), BAR);

    tab.changeStatus(true);
    EXPECT_TRUE(tab.isSelect());
    QImage chosen = paint(tab);
    EXPECT_EQ(chosen.pixelColor(35, 10), QColor(Qt::blue));
    EXPECT_EQ(chosen.pixelColor(64, 10), QColor(Qt::blue));
    EXPECT_EQ(chosen.pixelColor(34, 10), QColor(Qt::white));
    EXPECT_EQ(chosen.pixelColor(65, 10), QColor(Qt::white));
    EXPECT_EQ(chosen.pixelColor(50, 57), BAR);
    EXPECT_EQ(chosen.pixelColor(50, 54), QColor(Qt::white));
}

} // namespace
