// Times paging through a picture grid of 5,000 camera-size JPEG files (ten
// pages of 500 tiles) on the offscreen platform. Per page: showing it and
// painting its visible tiles with no picture kept yet (the first paint),
// until those tiles have their pictures, and painting them again with the
// pictures kept. Then one scroll through the whole last page with its
// pictures not yet kept, each step waiting until its tiles show their
// pictures, with the slowest paint of a step; and a second scroll with the
// pictures kept.
//
//   grid_page_bench [distinct pictures, default 25]
//
// The files are symlinks to a few distinct pictures, each under its own name
// and so decoded on its own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "DBHolder.h"
#include "DBPageWeixinimg.h"
#include "ResultSource.h"

namespace {

const int PICTURES = 5000;
const QSize CAMERA_SIZE(4032, 3024);
const int VIEW_HEIGHT = 700;

QImage cameraPicture(int seed)
{
    QImage picture(CAMERA_SIZE, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed));
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, CAMERA_SIZE.height());
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 300; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256)));
        painter.drawEllipse(QPoint(random.bounded(CAMERA_SIZE.width()), random.bounded(CAMERA_SIZE.height())),
                            random.bounded(20, 400), random.bounded(20, 400));
    }
    return picture;
}

double paintVisible(DBPageWeixinimg &page)
{
    QElapsedTimer clock;
    clock.start();
    page.tableView()->viewport()->grab();
    return clock.nsecsElapsed() / 1e6;
}

const GridItemDelegate &tilesOf(DBPageWeixinimg &page)
{
    return *static_cast<GridItemDelegate *>(page.tableView()->itemDelegate());
}

// Runs the event loop until the tiles painted have their pictures.
void waitForPictures(DBPageWeixinimg &page)
{
    while (tilesOf(page).decodingPictures())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Scroll {
    double total = 0;
    double slowestPaint = 0;
};

Scroll scrollThrough(DBPageWeixinimg &page)
{
    QApplication::processEvents();
    QScrollBar *bar = page.tableView()->verticalScrollBar();
    bar->setValue(0);
    Scroll scroll;
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at <= bar->maximum(); at += std::max(1, bar->pageStep())) {
        bar->setValue(at);
        QApplication::processEvents();
        scroll.slowestPaint = std::max(scroll.slowestPaint, paintVisible(page));
        waitForPictures(page);
        page.tableView()->viewport()->grab();
    }
    scroll.total = clock.nsecsElapsed() / 1e6;
    return scroll;
}

// The page's source: a store, nothing else.
class BenchSource : public ResultSource {
public:
    explicit BenchSource(const DBHolder &store) : ResultSource(store) {}
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int distinct = argc > 1 ? std::max(1, atoi(argv[1])) : 25;

    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    for (int i = 0; i < distinct; ++i) {
        const QString path = folder.filePath(QString("source%1.jpg").arg(i));
        cameraPicture(i).save(path, "JPG", 90);
        bytes += QFileInfo(path).size();
    }
    DBHolder holder;
    BenchSource source(holder);
    std::map<std::string, std::string> &pictures = holder.weixinImages;
    for (int i = 0; i < PICTURES; ++i) {
        const QString link = folder.filePath(QString("%1.jpg").arg(i, 5, 10, QChar('0')));
        QFile::link(folder.filePath(QString("source%1.jpg").arg(i % distinct)), link);
        pictures[link.toStdString()] = link.toStdString();
    }
    std::printf("%d files of %dx%d (%d distinct, %.1f MB each on average), made in %.1f s\n", PICTURES,
                CAMERA_SIZE.width(), CAMERA_SIZE.height(), distinct, bytes / 1e6 / distinct, clock.elapsed() / 1e3);

    DBPageWeixinimg page(source);
    page.setFixedHeight(VIEW_HEIGHT);
    page.show();
    page.updateUI();
    QApplication::processEvents();
    auto *tiles = static_cast<GridItemDelegate *>(page.tableView()->itemDelegate());
    // Showing the window painted the first page already.
    waitForPictures(page);
    tiles->dropPictures();

    std::printf("page  first paint  pictures shown  repaint kept  (ms)\n");
    double firstTotal = 0, shownTotal = 0, keptTotal = 0;
    const int pages = GridModelBase::pageCount(PICTURES);
    for (int i = 0; i < pages; ++i) {
        clock.restart();
        if (i > 0)
            page.nextPage();
        paintVisible(page);
        const double first = clock.nsecsElapsed() / 1e6;
        waitForPictures(page);
        const double shown = clock.nsecsElapsed() / 1e6;
        const double kept = paintVisible(page);
        std::printf("%4d  %11.1f  %14.1f  %12.1f\n", i + 1, first, shown, kept);
        firstTotal += first;
        shownTotal += shown;
        keptTotal += kept;
    }
    std::printf("mean  %11.1f  %14.1f  %12.1f\n", firstTotal / pages, shownTotal / pages, keptTotal / pages);
    tiles->dropPictures();
    const int rows = page.tableView()->model()->rowCount();
    const Scroll cold = scrollThrough(page);
    const Scroll kept = scrollThrough(page);
    std::printf("scroll through page %d (%d rows): %.0f ms (slowest paint %.1f ms), pictures kept: %.0f ms\n", pages,
                rows, cold.total, cold.slowestPaint, kept.total);
    return 0;
}
