#include <QBuffer>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

#include "GridItemDelegate.h"
#include "GridModels.h"
#include "QtWaitUntil.h"

namespace {

const QRect CELL(168, 336, 168, 168);
const std::chrono::seconds DECODE_LIMIT(20);
const QColor RED(220, 30, 30);
const QColor BLUE(20, 40, 200);

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(const QColor &colour, QSize size = QSize(300, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture whose every pixel differs, so that any other scaling shows.
QImage gradient()
{
    QImage image(317, 211, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 317, 211);
    fill.setColorAt(0, Qt::yellow);
    fill.setColorAt(0.5, Qt::darkGreen);
    fill.setColorAt(1, Qt::magenta);
    painter.fillRect(image.rect(), fill);
    return image;
}

QStyleOptionViewItem optionAt(const QRect &cell, bool focused = false)
{
    QStyleOptionViewItem option;
    option.rect = cell;
    option.state = QStyle::State_Enabled | (focused ? QStyle::State_HasFocus : QStyle::State_None);
    return option;
}

// Paints the first cell of the model as if it lay at CELL, into an image of
// the whole area up to it.
QImage paintTile(GridItemDelegate &delegate, const QAbstractItemModel &model, bool focused = false)
{
    QImage image(CELL.right() + 60, CELL.bottom() + 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    delegate.paint(&painter, optionAt(CELL, focused), model.index(0, 0));
    return image;
}

// The tile once its picture has been decoded (or found unreadable).
QImage paintDecoded(GridItemDelegate &delegate, const QAbstractItemModel &model, bool focused = false)
{
    paintTile(delegate, model, focused);
    EXPECT_TRUE(testsupport::waitUntilProcessingEvents([&] { return !delegate.decodingPictures(); }, DECODE_LIMIT));
    return paintTile(delegate, model, focused);
}

QImage pictureOf(const QImage &tile)
{
    return tile.copy(GridItemDelegate::pictureRect(CELL));
}

// The picture area of a bare tile (no picture) with picture drawn into it.
QImage onBareTile(const QImage &bareTile, const QImage &picture)
{
    QImage area = pictureOf(bareTile);
    QPainter(&area).drawImage(QRect(0, 0, 90, 90), picture);
    return area;
}

QImage scaledPicture(const QImage &source)
{
    return QPixmap::fromImage(source).scaled(90, 90).toImage().convertToFormat(QImage::Format_RGB32);
}

// A picture with transparency as the tiles show it: over white.
QImage overWhite(const QImage &picture)
{
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, picture);
    return image;
}

QImage resourceImage(const char *path)
{
    return QImage(path);
}

// The region of a tile with its picture replaced by white, to compare what
// surrounds the picture.
QImage withoutPicture(QImage tile)
{
    QPainter(&tile).fillRect(GridItemDelegate::pictureRect(CELL), Qt::white);
    return tile;
}

class GridTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        model.setItemSize(QSize(168, 168));
        model.updateLayout(168);
        notes.setItemSize(QSize(168, 168));
        notes.updateLayout(168);
    }

    QString writeFile(const QString &name, const QImage &image, const char *format = "JPG")
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, format, 100));
        return path;
    }

    void showTile(const WchatAttachDataItem &item) { model.initData({item}); }

    QTemporaryDir folder;
    WchatAttachModel model;
    NotesAttachModel notes;
    WchatAttachItemDelegate delegate;
    NotesAttachItemDelegate notesDelegate;
};

TEST_F(GridTiles, AttachmentTilesPickTheirPictureByBytesAndSuffix)
{
    const QString bluePath = writeFile("thumb.png", solid(BLUE), "PNG");
    struct Case {
        const char *caption;
        QByteArray bytes;
        QString path;
        QImage expected;
    };
    const Case cases[] = {
        {"1", encoded(solid(RED), "BMP"), bluePath, scaledPicture(solid(RED))},
        {"msg/2/voice.aud", {}, bluePath, resourceImage(":/new/image/res/ico-yinpin.png")},
        {"clip.mp4", {}, bluePath, resourceImage(":/new/image/res/ico-shipin.png")},
        {"clip.video_thum", {}, bluePath, scaledPicture(solid(BLUE))},
        {"clip.AUD", {}, bluePath, scaledPicture(solid(BLUE))},
    };
    showTile({"bare", {}, {}, {}, {}, {}, 0});
    const QImage bare = paintTile(delegate, model);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        showTile({c.caption, c.path, {}, {}, {}, c.bytes, 0});
        EXPECT_EQ(pictureOf(paintDecoded(delegate, model)), onBareTile(bare, c.expected));
    }
}

TEST_F(GridTiles, NoteTilesLoadOnlyUpperCaseJpgAndLowerCasePng)
{
    const QString red = writeFile("a.png", solid(RED), "PNG");
    const QImage generic = resourceImage(":/new/image/res/ico-tupian.png");
    const struct {
        const char *path;
        QImage expected;
    } cases[] = {
        {"Media/1/IMG.JPG", scaledPicture(solid(RED))},  {"Media/2/IMG.png", scaledPicture(solid(RED))},
        {"Media/3/IMG.jpg", generic},                    {"Media/4/doc.pdf", generic},
        {"Media/5/movie.MOV", resourceImage(":/new/image/res/ico-shipin.png")},
    };
    // Note tiles always have a picture; the card beneath is the same.
    showTile({"bare", {}, {}, {}, {}, {}, 0});
    const QImage bare = paintTile(delegate, model);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        notes.initData({{c.path, red, {}, 0}});
        EXPECT_EQ(pictureOf(paintDecoded(notesDelegate, notes)), onBareTile(bare, c.expected));
    }
}

// The caption shows the file's name, the tooltip the whole path.
TEST_F(GridTiles, NoteCaptionsNameTheFileAndTooltipsGiveThePath)
{
    const QString red = writeFile("a.png", solid(RED), "PNG");
    notes.initData({{"photo.png", red, {}, 0}});
    const QImage nameOnly = paintTile(notesDelegate, notes);
    const QString path = "Accounts/ACC/Media/1234-5678/photo.png";
    notes.initData({{path, red, {}, 0}});
    EXPECT_EQ(paintTile(notesDelegate, notes), nameOnly);

    QTableView view;
    view.show();
    const QPoint at(10, 10);
    QHelpEvent ask(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    EXPECT_TRUE(notesDelegate.helpEvent(&ask, &view, optionAt(CELL), notes.index(0, 0)));
    EXPECT_EQ(QToolTip::text(), path);
    showTile({"voice.aud", "/data/files/voice.aud", {}, {}, {}, {}, 0});
    EXPECT_TRUE(delegate.helpEvent(&ask, &view, optionAt(CELL), model.index(0, 0)));
    EXPECT_EQ(QToolTip::text(), "/data/files/voice.aud");
    QToolTip::hideText();
}

TEST_F(GridTiles, EmptyCellsAndUnreadablePicturesPaint)
{
    WchatAttachModel none;
    none.setItemSize(QSize(168, 168));
    none.updateLayout(168);
    const QImage empty = paintTile(delegate, none);
    EXPECT_EQ(empty.copy(CELL), solid(Qt::white, CELL.size()));

    showTile({"7", {}, {}, {}, {}, {}, 0});
    const QImage withoutFile = paintDecoded(delegate, model);
    EXPECT_NE(withoutFile.copy(CELL), empty.copy(CELL)) << "card, tick box and caption are drawn";
    QFile file(folder.filePath("broken.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    for (const QString &path : {folder.filePath("missing.jpg"), folder.filePath("broken.jpg")}) {
        showTile({"7", path, {}, {}, {}, {}, 0});
        EXPECT_EQ(paintDecoded(delegate, model), withoutFile) << qPrintable(path);
    }
}

TEST_F(GridTiles, CardFocusAndTickBoxShow)
{
    showTile({"1", {}, {}, {}, {}, {}, 0});
    const QImage plain = paintTile(delegate, model);
    const QImage focused = paintTile(delegate, model, true);
    const QPoint cardCorner = GridItemDelegate::cardRect(CELL).topLeft() + QPoint(2, 2);
    EXPECT_EQ(plain.pixelColor(cardCorner), overWhite(resourceImage(":/new/image/res/bg-fj-01.png")).pixelColor(2, 2));
    EXPECT_EQ(focused.pixelColor(cardCorner), overWhite(resourceImage(":/new/image/res/bg-fj-03.png")).pixelColor(2, 2));

    showTile({"1", {}, {}, {}, {}, {}, Qt::Checked});
    const QImage ticked = paintTile(delegate, model);
    const QRect box(QPoint(CELL.left() + 40, CELL.bottom() - 44), QPoint(CELL.left() + 53, CELL.bottom() - 31));
    EXPECT_NE(ticked.copy(box), plain.copy(box));
    EXPECT_EQ(withoutPicture(ticked).copy(0, 0, CELL.left(), CELL.top()),
              withoutPicture(plain).copy(0, 0, CELL.left(), CELL.top()))
        << "nothing is drawn outside the cell's rows and columns before it";
}

// The scaled picture is kept: a second paint gives the same pixels as the
// first, without reading the file again, and as drawing the full picture.
TEST_F(GridTiles, KeptPicturesPaintTheSamePixels)
{
    const QString path = writeFile("big.png", gradient(), "PNG");
    showTile({"1", path, {}, {}, {}, {}, 0});
    const QImage first = paintDecoded(delegate, model);

    QImage direct(90, 90, QImage::Format_RGB32);
    QPainter(&direct).drawPixmap(QRect(0, 0, 90, 90), QPixmap(path));
    EXPECT_EQ(pictureOf(first), direct);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(paintTile(delegate, model), first);

    delegate.dropPictures();
    EXPECT_NE(pictureOf(paintDecoded(delegate, model)), pictureOf(first)) << "dropped pictures are read again";
}

// A camera-size picture of four coloured quarters.
QImage quarters(QSize size = QSize(1600, 1200))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, RED);
    painter.fillRect(w, 0, w, h, BLUE);
    painter.fillRect(0, h, w, h, Qt::yellow);
    painter.fillRect(w, h, w, h, Qt::darkGreen);
    return image;
}

bool near(const QColor &a, const QColor &b)
{
    const int tolerance = 12;
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A tile first shows as one without a picture, then, once its picture has
// been decoded away from the painting, with the whole picture in the square.
TEST_F(GridTiles, TilesShowTheirPictureOnceDecoded)
{
    showTile({"7", {}, {}, {}, {}, {}, 0});
    const QImage bare = paintDecoded(delegate, model);
    QSignalSpy ready(&delegate, &GridItemDelegate::pictureReady);
    const QString big = writeFile("camera.jpg", quarters());
    const QString small = writeFile("small.png", gradient(), "PNG");
    const struct {
        QString path;
        QByteArray bytes;
    } sources[] = {{big, {}}, {small, {}}, {"", encoded(quarters(QSize(800, 600)), "BMP")}};
    for (const auto &source : sources) {
        SCOPED_TRACE(qPrintable(source.path));
        showTile({"7", source.path, {}, {}, {}, source.bytes, 0});
        EXPECT_EQ(paintTile(delegate, model), bare) << "the tile waits for its picture";
        ready.clear();
        ASSERT_TRUE(ready.wait(int(std::chrono::milliseconds(DECODE_LIMIT).count())));
        const QImage shown = paintTile(delegate, model);
        EXPECT_EQ(withoutPicture(shown), withoutPicture(bare));
        EXPECT_NE(pictureOf(shown), pictureOf(bare));
    }
    // The camera picture is scaled whole into the square, not cropped.
    showTile({"7", big, {}, {}, {}, {}, 0});
    const QImage picture = pictureOf(paintTile(delegate, model));
    const struct {
        QPoint at;
        QColor colour;
    } quarterCentres[] = {{{22, 22}, RED}, {{67, 22}, BLUE}, {{22, 67}, Qt::yellow}, {{67, 67}, Qt::darkGreen}};
    for (const auto &q : quarterCentres)
        EXPECT_TRUE(near(picture.pixelColor(q.at), q.colour)) << q.at.x() << "," << q.at.y();
}

// Pictures dropped while they decode never show: the file may have changed
// under them.
TEST_F(GridTiles, DroppedPicturesDoNotArriveLate)
{
    const QString path = writeFile("photo.png", solid(RED, QSize(2000, 1500)), "PNG");
    showTile({"1", path, {}, {}, {}, {}, 0});
    paintTile(delegate, model);
    delegate.dropPictures();
    writeFile("photo.png", solid(BLUE), "PNG");
    EXPECT_EQ(pictureOf(paintDecoded(delegate, model)), scaledPicture(solid(BLUE)));
    // Whatever else was still decoding has arrived by now.
    QTest::qWait(200);
    EXPECT_EQ(pictureOf(paintTile(delegate, model)), scaledPicture(solid(BLUE)));
}

TEST_F(GridTiles, ReleasesOnTheCardFlipTheTick)
{
    showTile({"1", {}, {}, {}, {}, {}, 0});
    notes.initData({{"Media/a.JPG", {}, {}, 0}});
    const QPoint origin = CELL.topLeft();
    const struct {
        QPoint at;
        bool flips;
    } cases[] = {
        {{20, 10}, true},   {{147, 137}, true}, {{46, 130}, true}, {{100, 60}, true},
        {{19, 50}, false},  {{148, 50}, false}, {{60, 9}, false},  {{60, 138}, false},
        {{60, 160}, false},
    };
    for (auto pair : {std::make_pair(static_cast<QAbstractItemModel *>(&model), static_cast<GridItemDelegate *>(&delegate)),
                      std::make_pair(static_cast<QAbstractItemModel *>(&notes), static_cast<GridItemDelegate *>(&notesDelegate))}) {
        QAbstractItemModel &grid = *pair.first;
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
            const QModelIndex cell = grid.index(0, 0);
            const int before = grid.data(cell, Qt::CheckStateRole).toInt();
            QMouseEvent release(QEvent::MouseButtonRelease, origin + c.at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            EXPECT_EQ(pair.second->editorEvent(&release, &grid, optionAt(CELL), cell), c.flips);
            EXPECT_EQ(grid.data(cell, Qt::CheckStateRole).toInt(), c.flips ? Qt::Checked - before : before);
        }
        const QModelIndex cell = grid.index(0, 0);
        QMouseEvent press(QEvent::MouseButtonPress, origin + QPoint(60, 60), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent noButton(QEvent::MouseButtonRelease, origin + QPoint(60, 60), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
        EXPECT_FALSE(pair.second->editorEvent(&press, &grid, optionAt(CELL), cell));
        EXPECT_FALSE(pair.second->editorEvent(&noButton, &grid, optionAt(CELL), cell));
    }
}

} // namespace
