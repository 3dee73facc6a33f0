#include <QApplication>
#include <QAbstractItemModel>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageMessage.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "GlobalManager.h"
#include "PageDetailDBWidget.h"
#include "RecordItemDelegate.h"
#include "TavrinWindow.h"

namespace {

const QRect TOOL_PAGE(0, 50, 1080, 95);
const QRect BOTTOM_PAGE(0, 145, 1080, 575);

QLabel *versionLabel(TavrinWindow &window)
{
    for (QLabel *label : window.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (label->text() == "v3.9")
            return label;
    return nullptr;
}

TEST(TavrinWindow, BuildsFramelessWindowWithItsBandsAndPages)
{
    TavrinWindow window;
    EXPECT_EQ(window.windowSize, QSize(-1, -1));
    EXPECT_EQ(GlobalManager::Instance()->getMainDialog(), &window);
    EXPECT_EQ(int(window.windowFlags() & ~Qt::WindowType_Mask), 0xe800);
    EXPECT_EQ(window.size(), QSize(1080, 720));
    EXPECT_EQ(window.windowTitle(), "Quelt苹果Loomfix");

    for (int i = 0; i < TavrinWindow::TOOL_PAGE_COUNT; ++i)
        EXPECT_EQ(window.getToolPage(i)->geometry(), TOOL_PAGE) << i;
    for (int i = 0; i < TavrinWindow::BOTTOM_PAGE_COUNT; ++i)
        EXPECT_EQ(window.getBottomPage(i)->geometry(), BOTTOM_PAGE) << i;
    EXPECT_EQ(window.getBottomPage(TavrinWindow::PAGE_RESULTS), GlobalManager::Instance()->getDetailDB());
    EXPECT_EQ(window.getBottomPage(7), nullptr);
    EXPECT_EQ(window.getCurrentBottomPage(), 0);
    EXPECT_TRUE(window.getToolPage(0)->isVisibleTo(&window));
    EXPECT_FALSE(window.getToolPage(1)->isVisibleTo(&window));

    QLabel *version = versionLabel(window);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->geometry(), QRect(4, 700, 50, 20));

    window.show();
    EXPECT_EQ(window.windowSize, QSize(1080, 720));
    QWidget *titleBar = window.childAt(540, 10);
    ASSERT_NE(titleBar, nullptr);
    // Every title-bar button shows its picture: none is left 0 x 0.
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&window) && button->mapTo(&window, QPoint(0, 0)).y() < 50) {
            EXPECT_FALSE(button->size().isEmpty());
        }
    }
}

TEST(TavrinWindow, ChineseCaptionsHaveGlyphsInTheInterfaceFont)
{
    QFont font("微软雅黑");
    font.setPointSize(14);
    const QFontMetrics metrics(font);
    for (QChar c : QString("苹果扫描恢复"))
        EXPECT_TRUE(metrics.inFont(c)) << QFontInfo(font).family().toStdString();
}

TEST(TavrinWindow, LayoutGivesTheResultPageFullHeightOnlyWhenAsked)
{
    TavrinWindow window;
    window.show();
    window.detailFullHeight = true;
    window.layout(QSize(1080, 720));
    for (int i = 0; i < TavrinWindow::BOTTOM_PAGE_COUNT; ++i)
        EXPECT_EQ(window.getBottomPage(i)->size(), i == TavrinWindow::PAGE_RESULTS ? QSize(1080, 670) : QSize(1080, 575))
            << i;
    window.detailFullHeight = false;
    window.layout(QSize(1080, 720));
    EXPECT_EQ(window.getBottomPage(TavrinWindow::PAGE_RESULTS)->size(), QSize(1080, 575));

    // A larger window: bands follow the width, the version label the height.
    window.layout(QSize(1600, 900));
    EXPECT_EQ(window.getToolPage(2)->width(), 1600);
    EXPECT_EQ(window.getBottomPage(1)->size(), QSize(1600, 755));
    EXPECT_EQ(versionLabel(window)->geometry(), QRect(4, 880, 50, 20));
}

TEST(TavrinWindow, ChangePageRaisesTheVersionLabelEvenForTheShownPage)
{
    TavrinWindow window;
    QLabel *version = versionLabel(window);
    version->lower();
    window.changePage(0);
    EXPECT_EQ(window.children().last(), version);
    window.changePage(99);
    EXPECT_EQ(window.getCurrentBottomPage(), 0);
    window.changeToolPage(2);
    EXPECT_TRUE(window.getToolPage(2)->isVisibleTo(&window));
    EXPECT_FALSE(window.getToolPage(0)->isVisibleTo(&window));
}

TEST(TavrinWindow, DevicePresenceSwitchesOnlyBetweenConnectTipAndConnectedPages)
{
    const struct {
        bool present;
        int shown;
        int expected;
    } cases[] = {{true, 0, 4}, {true, 6, 4}, {true, 1, 1}, {true, 3, 3}, {true, 5, 5},
                 {false, 4, 0}, {false, 6, 0}, {false, 1, 1}, {false, 2, 2}, {false, 0, 0}};
    TavrinWindow window;
    for (const auto &c : cases) {
        window.changePage(c.shown);
        window.autoSwitch2ConnectPage(c.present);
        EXPECT_EQ(window.getCurrentBottomPage(), c.expected) << c.present << " " << c.shown;
    }
}

void moveMouse(QWidget &window, QPoint local, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, local, window.mapToGlobal(local), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
}

TEST(TavrinWindow, IsDraggedOnlyByItsTopFiftyPixels)
{
    const struct {
        const char *name;
        int pressY;
        Qt::MouseButtons held;
        bool releaseFirst;
        bool moves;
    } cases[] = {
        {"title strip", 50, Qt::LeftButton, false, true},
        {"below the strip", 51, Qt::LeftButton, false, false},
        {"no button held", 10, Qt::NoButton, false, false},
        {"after the release", 10, Qt::LeftButton, true, false},
    };
    for (const auto &c : cases) {
        TavrinWindow window;
        window.move(200, 100);
        window.show();
        const QPoint start = window.pos();
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, c.pressY));
        if (c.releaseFirst)
            QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(300, c.pressY));
        moveMouse(window, QPoint(330, c.pressY + 20), c.held);
        EXPECT_EQ(window.pos(), c.moves ? start + QPoint(30, 20) : start) << c.name;
    }
}

TEST(TavrinWindow, MaximisedWindowShowsTheRestoreButtonAndIsNotDragged)
{
    TavrinWindow window;
    window.show();
    const auto titleButton = [&window](const char *picture) {
        for (QPushButton *button : window.findChildren<QPushButton *>())
            if (button->styleSheet().contains(picture))
                return button;
        return static_cast<QPushButton *>(nullptr);
    };
    QPushButton *maximise = titleButton("res/max.png");
    QPushButton *restore = titleButton("res/backnm.png");
    ASSERT_TRUE(maximise != nullptr && restore != nullptr);
    EXPECT_TRUE(maximise->isVisibleTo(&window));
    EXPECT_FALSE(restore->isVisibleTo(&window));

    const QPoint normalPosition = window.pos();
    maximise->click();
    EXPECT_FALSE(maximise->isVisibleTo(&window));
    EXPECT_TRUE(restore->isVisibleTo(&window));
    // The window takes the screen's work area, without shrinking below its
    // normal size.
    const QSize normal(1080, 720);
    EXPECT_EQ(window.size(), QGuiApplication::primaryScreen()->availableGeometry().size().expandedTo(normal));
    EXPECT_GT(window.maximumWidth(), normal.width());
    const QPoint start = window.pos();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, 10));
    moveMouse(window, QPoint(360, 60), Qt::LeftButton);
    EXPECT_EQ(window.pos(), start);

    restore->click();
    EXPECT_TRUE(maximise->isVisibleTo(&window));
    EXPECT_EQ(window.size(), normal);
    EXPECT_EQ(window.maximumSize(), normal);
    EXPECT_EQ(window.pos(), normalPosition);
}

// Maximised on a wide screen, every result page reaches the window's right
// edge, and every column of its lists shows.
TEST(TavrinWindow, EveryResultPageFollowsTheMaximisedWindowsWidth)
{
    // The delegate's row and the layout's share of the list round apart.
    const int roundingSlack = 4;
    DBHolder &store = *GlobalManager::Instance()->getDBHolder();
    store.contactDetails.resize(2);
    store.messageItems = {{1, "张三", "2023-04-01 10:00:00", "12(3)", 0, true}};
    store.notesItems.resize(2);
    store.calendarItems.resize(2);
    store.remindersItems.resize(2);
    store.safariItems.resize(2);
    TavrinWindow window;
    window.show();
    PageDetailDBWidget *results = window.resultPage();
    results->contactsPage()->updateUI();
    results->messagePage()->updateUI();
    results->notesPage()->updateUI();
    results->calendarPage()->updateUI();
    results->remindersPage()->updateUI();
    results->safariPage()->updateUI();
    window.changePage(TavrinWindow::PAGE_RESULTS);
    window.maxEvent();
    QApplication::processEvents();
    // The test platform's screen is smaller than a desktop's, and keeps a
    // maximised window to its own size: the window takes a desktop's
    // maximised size as a normal one.
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(QRect(0, 0, 1600, 900));
    QApplication::processEvents();
    ASSERT_EQ(window.size(), QSize(1600, 900));
    for (int index = 0; index < PageDetailDBWidget::PAGE_COUNT; ++index) {
        results->switchPage(index);
        QApplication::processEvents();
        QWidget *page = results->getWidget(index);
        EXPECT_GE(page->mapTo(&window, QPoint(page->width(), 0)).x(), window.width()) << index;
        for (const QTableView *view : page->findChildren<QTableView *>()) {
            if (!view->isVisibleTo(page))
                continue;
            const int shown = view->viewport()->width() + roundingSlack;
            const auto *records = dynamic_cast<const RecordItemDelegate *>(view->itemDelegate());
            if (!records) {
                int columns = 0;
                for (int column = 0; column < view->model()->columnCount(); ++column)
                    columns += view->columnWidth(column);
                EXPECT_LE(columns, shown) << index;
                continue;
            }
            // A record row paints its text columns into its box: each shows.
            // The chat lists, empty without an account, have no row to look at.
            const QModelIndex first = view->model()->index(0, 0);
            if (!first.isValid())
                continue;
            for (const RecordItemDelegate::Column &column : records->layoutRow(view->visualRect(first), first).columns)
                EXPECT_LE(column.box.right(), shown) << index << " " << column.text.toStdString();
        }
    }
    store.clearData();
}

TEST(TavrinWindow, DragTargetNearTheScreenCornerIsNotApplied)
{
    TavrinWindow window;
    window.move(20, 20);
    window.show();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, 10));
    // The target (1, 1) lies within the start-drag distance of (0, 0).
    moveMouse(window, QPoint(281, -9), Qt::LeftButton);
    EXPECT_EQ(window.pos(), QPoint(20, 20));
}

} // namespace
