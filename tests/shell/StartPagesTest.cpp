#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include "GlobalManager.h"
#include "PageConnectedWidget.h"
#include "PageTipWidget.h"
#include "PhoneCommunication.h"
#include "TableInk.h"
#include "TableWidgetEx.h"
#include "TavrinWindow.h"

namespace {

const int DARK_INK = 100;

struct Backup {
    const char *name, *time, *serial;
};

struct Chosen {
    bool found;
    QString name, time, serial;
};

Chosen chosen(const TableWidgetEx &table)
{
    Chosen row;
    row.found = table.getDefaultDeviceSerial(row.name, row.time, row.serial);
    return row;
}

void clickRow(TableWidgetEx &table, int row)
{
    auto *inner = table.findChild<QTableWidget *>();
    QTest::mouseClick(inner->viewport(), Qt::LeftButton, Qt::NoModifier,
                      inner->visualRect(inner->model()->index(row, 0)).center());
}

TEST(BackupTable, ListsAtMostFiveBackupsAndDropsDuplicatesBySerialAndDate)
{
    TableWidgetEx table;
    const Backup backups[] = {
        {"A", "2024-01-01", "S1"}, {"B", "2024-01-01", "S1"}, // same serial and date: dropped
        {"C", "2024-02-01", "S1"},                            // same device, other date: listed
        {"D", "2024-01-01", "S2"}, {"E", "2024-03-01", "S3"}, {"F", "2024-04-01", "S4"},
        {"G", "2024-05-01", "S5"}, // a sixth backup: dropped
    };
    const bool listed[] = {true, false, true, true, true, true, false};
    for (size_t i = 0; i < sizeof backups / sizeof backups[0]; ++i)
        EXPECT_EQ(table.insertScanDevice(backups[i].name, backups[i].time, backups[i].serial), listed[i]) << i;

    auto *inner = table.findChild<QTableWidget *>();
    ASSERT_EQ(inner->rowCount(), 6);
    EXPECT_EQ(inner->item(0, 0)->text(), "设备名");
    EXPECT_EQ(inner->item(0, 1)->text(), "最近备份时间");
    EXPECT_EQ(inner->item(0, 2)->text(), "设备序列号");
    const char *const names[] = {"A", "C", "D", "E", "F"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(inner->item(row, 0)->text(), names[row - 1]) << row;
        EXPECT_EQ(inner->item(row, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled) << row;
    }
    EXPECT_EQ(inner->item(0, 0)->flags(), Qt::NoItemFlags);
}

TEST(BackupTable, NoticeShowsOverTheEmptyTableUntilTheFirstBackup)
{
    TableWidgetEx table;
    auto *notice = table.findChild<QLabel *>("notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "没有找到iTunes备份文件");
    EXPECT_TRUE(notice->isVisibleTo(&table));
    EXPECT_FALSE(chosen(table).found);

    table.insertScanDevice("iPhone", "2024-01-01", "S1");
    EXPECT_FALSE(notice->isVisibleTo(&table));
    // A refill without backups leaves the notice hidden.
    table.reset();
    EXPECT_FALSE(notice->isVisibleTo(&table));
    EXPECT_FALSE(chosen(table).found);
}

TEST(BackupTable, ChosenRowIsTheClickedBackupOrElseTheFirst)
{
    TableWidgetEx table;
    table.show();
    const Backup backups[] = {{"A", "t1", "S1"}, {"B", "t2", "S2"}, {"C", "t3", "S3"}};
    for (const Backup &b : backups)
        table.insertScanDevice(b.name, b.time, b.serial);

    Chosen row = chosen(table);
    EXPECT_TRUE(row.found);
    EXPECT_EQ(row.name, "A");
    EXPECT_EQ(row.time, "t1");
    EXPECT_EQ(row.serial, "S1");

    clickRow(table, 3);
    EXPECT_EQ(chosen(table).serial, "S3");
    // The chosen row's text stays dark on its light selection colour.
    auto *inner = table.findChild<QTableWidget *>();
    EXPECT_LT(testsupport::darkestInk(inner, inner->model()->index(3, 0)), DARK_INK);
    // The title row and the empty rows cannot be chosen.
    clickRow(table, 0);
    clickRow(table, 5);
    EXPECT_EQ(chosen(table).serial, "S3");

    table.reset();
    table.insertScanDevice("B", "t2", "S2");
    table.insertScanDevice("C", "t3", "S3");
    EXPECT_EQ(chosen(table).serial, "S2");
}

class WindowPages : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }
    void TearDown() override
    {
        // A backup started here fails, with no phone listed, on the next turn
        // of the event loop: its notice is shown on this test's window, not
        // over a later test's dialogs.
        QCoreApplication::processEvents();
        PhoneCommunication::Instance()->endDeviceBackup();
        GlobalManager::Instance()->getDBHolder()->attachedUdids.clear();
    }

    template <typename Child>
    Child child(int page, const char *name) const
    {
        return window.getBottomPage(page)->findChild<Child>(name);
    }

    TavrinWindow window;
};

TEST_F(WindowPages, EveryButtonShowsItsPicture)
{
    for (int page : {TavrinWindow::PAGE_CONNECT, TavrinWindow::PAGE_BACKUP_LIST, TavrinWindow::PAGE_INSTALL_ITUNES,
                     TavrinWindow::PAGE_CONNECTED, TavrinWindow::PAGE_GUIDE, TavrinWindow::PAGE_TIP}) {
        window.changePage(page);
        for (QPushButton *button : window.getBottomPage(page)->findChildren<QPushButton *>())
            if (button->isVisibleTo(&window)) {
                EXPECT_FALSE(button->size().isEmpty()) << page << " " << button->styleSheet().toStdString();
            }
    }
}

TEST_F(WindowPages, BackupListFitsItsPageWithoutOverlaps)
{
    window.changePage(TavrinWindow::PAGE_BACKUP_LIST);
    QWidget *page = window.getBottomPage(TavrinWindow::PAGE_BACKUP_LIST);
    QList<QWidget *> column;
    for (QWidget *child : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(page))
            column.append(child);
    for (int i = 0; i < column.size(); ++i) {
        EXPECT_TRUE(page->rect().contains(column[i]->geometry())) << column[i]->metaObject()->className();
        for (int j = i + 1; j < column.size(); ++j)
            EXPECT_FALSE(column[i]->geometry().intersects(column[j]->geometry()))
                << column[i]->metaObject()->className() << " " << column[j]->metaObject()->className();
    }
    auto *notice = page->findChild<QLabel *>("notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_GE(notice->width(), notice->fontMetrics().horizontalAdvance(notice->text()));
    // Its text, centred in the label, lies inside one cell of the table:
    // over none of its lines.
    auto *table = page->findChild<QTableWidget *>();
    const QRect label(table->viewport()->mapFromGlobal(notice->mapToGlobal(QPoint(0, 0))), notice->size());
    const int textHeight = notice->fontMetrics().height();
    const QRect text(label.left(), label.center().y() - textHeight / 2, label.width(), textHeight);
    EXPECT_TRUE(table->visualRect(table->indexAt(text.center())).contains(text));
}

TEST_F(WindowPages, ConnectedPageGoesFromReadyToBackingUpToFinishingAndBack)
{
    auto *page = window.connectedPage();
    window.changePage(TavrinWindow::PAGE_CONNECTED);
    auto *start = child<QPushButton *>(TavrinWindow::PAGE_CONNECTED, "startButton");
    auto *notice = child<QLabel *>(TavrinWindow::PAGE_CONNECTED, "noticeLabel");
    auto *bar = child<QProgressBar *>(TavrinWindow::PAGE_CONNECTED, "progressBar");
    ASSERT_TRUE(start && notice && bar);
    const auto state = [&] {
        return std::make_tuple(start->isVisible(), notice->isVisible(), bar->isVisible());
    };
    const QString warning =
        "温馨提示：文件扫描备份中，移动手机易导致USB接触不良扫描失败，请不要移动手机，耐心等待扫描完毕";

    // Ready.
    EXPECT_EQ(state(), std::make_tuple(true, false, false));
    EXPECT_FALSE(start->size().isEmpty());
    EXPECT_EQ(child<QLabel *>(TavrinWindow::PAGE_CONNECTED, "nameLabel")->text(), "iPhone");
    EXPECT_EQ(child<QLabel *>(TavrinWindow::PAGE_CONNECTED, "statusLabel")->text(), "设备已连接");
    page->updateLabelInfo("小明的 iPhone", "设备已连接");
    EXPECT_EQ(child<QLabel *>(TavrinWindow::PAGE_CONNECTED, "nameLabel")->text(), "小明的 iPhone");

    // Backing up.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(state(), std::make_tuple(false, true, true));
    EXPECT_EQ(notice->text(), warning);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(PhoneCommunication::Instance()->deviceBackupRuns());
    page->updateBackupProgress(42);
    EXPECT_EQ(bar->value(), 42);

    // Finishing.
    page->backupFinish();
    EXPECT_EQ(state(), std::make_tuple(false, true, false));
    EXPECT_EQ(notice->text(), "备份已完成, 数据正在做最后整理, 请勿移除手机");

    // A failure returns to ready; a new backup shows its warning again.
    page->showBackupProgress(false);
    EXPECT_EQ(state(), std::make_tuple(true, false, false));
    page->startRecovery();
    EXPECT_EQ(notice->text(), warning);
}

TEST_F(WindowPages, ConnectedPageAnimationRunsOneTimerThroughTenFrames)
{
    auto *page = window.connectedPage();
    auto *animation = child<QLabel *>(TavrinWindow::PAGE_CONNECTED, "animationLabel");
    const auto frame = [&](int n) {
        return animation->pixmap(Qt::ReturnByValue).toImage() ==
               QPixmap(QString(":/new/image/res/bg_backuping_0%1.png").arg(n)).toImage();
    };
    const auto timers = [&] { return QAbstractEventDispatcher::instance()->registeredTimers(page).size(); };
    EXPECT_TRUE(frame(0));

    // A backup started again while the animation still runs keeps one timer.
    page->startRecovery();
    page->startRecovery();
    EXPECT_EQ(timers(), 1);

    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}) {
        QTimerEvent tick(0);
        QCoreApplication::sendEvent(page, &tick);
        EXPECT_TRUE(frame(n)) << n;
    }
    page->stopGif();
    EXPECT_EQ(timers(), 0);
    page->stopGif();
    EXPECT_EQ(timers(), 0);
    EXPECT_TRUE(frame(1));
}

TEST_F(WindowPages, GuideReturnsToTheDevicePagesOrLeadsToTheBackupList)
{
    window.changePage(TavrinWindow::PAGE_GUIDE);
    auto *back = child<QPushButton *>(TavrinWindow::PAGE_GUIDE, "btnReturn");
    auto *fromBackup = child<QPushButton *>(TavrinWindow::PAGE_GUIDE, "btnRecoveryFromBackup");
    ASSERT_TRUE(back && fromBackup);
    EXPECT_EQ(back->size(), QSize(140, 30));

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window.getCurrentBottomPage(), TavrinWindow::PAGE_CONNECT);
    GlobalManager::Instance()->getDBHolder()->attachedUdids.insert("udid");
    window.changePage(TavrinWindow::PAGE_GUIDE);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window.getCurrentBottomPage(), TavrinWindow::PAGE_CONNECTED);

    window.changePage(TavrinWindow::PAGE_GUIDE);
    PhoneCommunication::Instance()->beginDeviceBackup();
    QTest::mouseClick(fromBackup, Qt::LeftButton);
    EXPECT_EQ(window.getCurrentBottomPage(), TavrinWindow::PAGE_GUIDE);
    PhoneCommunication::Instance()->endDeviceBackup();
    QTest::mouseClick(fromBackup, Qt::LeftButton);
    EXPECT_EQ(window.getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
}

TEST_F(WindowPages, TipPageKeepsTheReconnectButtonAtItsOffsetFromTheWindowCentre)
{
    auto *page = window.tipPage();
    auto *reconnect = child<QPushButton *>(TavrinWindow::PAGE_TIP, "reconnectButton");
    ASSERT_NE(reconnect, nullptr);
    const struct {
        QSize window;
        QRect place;
    } cases[] = {{QSize(1080, 720), QRect(742, 410, 160, 40)}, {QSize(1600, 900), QRect(1002, 500, 160, 40)}};
    for (const auto &c : cases) {
        window.windowSize = c.window;
        reconnect->lower();
        page->resize();
        EXPECT_EQ(reconnect->geometry(), c.place) << c.window.width();
        EXPECT_EQ(page->children().last(), reconnect);
    }
}

} // namespace
