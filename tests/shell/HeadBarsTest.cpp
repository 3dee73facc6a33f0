#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include "GlobalManager.h"
#include "ModeTabWidget.h"
#include "PhoneCommunication.h"
#include "ScanHeadWidget.h"
#include "StatusHeadWidget.h"
#include "TavrinWindow.h"

namespace {

// True when the label shows the picture of the bundle with that file name.
bool shows(const QLabel *label, const QString &fileName)
{
    return label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(":/new/image/res/" + fileName).toImage();
}

void tick(QWidget *widget)
{
    QTimerEvent event(0);
    QCoreApplication::sendEvent(widget, &event);
}

int runningTimers(QObject *object)
{
    return QAbstractEventDispatcher::instance()->registeredTimers(object).size();
}

phone_info phone(bool readable)
{
    phone_info info;
    info.udid = readable ? "udid-ok" : "udid-unreadable";
    info.info_ok = readable;
    return info;
}

class HeadBars : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }
    void TearDown() override
    {
        PhoneCommunication::Instance()->endDeviceBackup();
        GlobalManager::Instance()->getDBHolder()->phoneList.clear();
    }

    ModeTabWidget *tab(const char *name) const
    {
        return window.getToolPage(TavrinWindow::TOOL_MODE_TABS)->findChild<ModeTabWidget *>(name);
    }

    TavrinWindow window;
};

TEST(ScanHeadClock, WritesHoursMinutesAndSeconds)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {360000, "100:00:00"},
                 // Past 2038 in 32 bits the count wraps; 64 bits keep it.
                 {qint64(1) << 32, "1193046:28:16"}};
    for (const auto &c : cases)
        EXPECT_EQ(ScanHeadWidget::clockText(c.seconds), c.text) << c.seconds;
}

TEST(ScanHeadClock, RemainingTimeFollowsTheProgress)
{
    const struct {
        qint64 elapsed;
        int progress;
        qint64 remaining;
    } cases[] = {{600, 25, 1800}, {4000, 80, 1000}, {500, 100, 0}, {10, 0, 990},
                 // Before any progress the bar reports -1: counted as 1 like 0.
                 {10, -1, 990}};
    for (const auto &c : cases)
        EXPECT_EQ(ScanHeadWidget::remainingSeconds(c.elapsed, c.progress), c.remaining)
            << c.elapsed << " at " << c.progress;
    EXPECT_EQ(ScanHeadWidget::clockText(ScanHeadWidget::remainingSeconds(4000, 80)), "00:16:40");
}

TEST(ScanHeadClock, TheRemainingClockStaysEmptyUntilThereIsAnEstimate)
{
    const struct {
        qint64 elapsed;
        int progress;
        const char *text;
    } cases[] = {{0, 0, "--:--:--"}, {10, 0, "--:--:--"}, {10, -1, "--:--:--"}, {0, 50, "--:--:--"},
                 {600, 25, "00:30:00"}, {500, 100, "00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(ScanHeadWidget::remainingClockText(c.elapsed, c.progress), c.text)
            << c.elapsed << " at " << c.progress;
}

TEST_F(HeadBars, ScanHeadStepsThePhoneAndRefreshesTheClocksEveryEighthTick)
{
    auto *head = window.scanHead();
    auto *phoneLabel = head->findChild<QLabel *>("phoneLabel");
    auto *scanLabel = head->findChild<QLabel *>("scanLabel");
    auto *elapsedLabel = head->findChild<QLabel *>("elapsedLabel");
    auto *remainingLabel = head->findChild<QLabel *>("remainingLabel");
    ASSERT_TRUE(phoneLabel && scanLabel && elapsedLabel && remainingLabel);
    EXPECT_TRUE(shows(phoneLabel, "phone-1.png"));
    EXPECT_EQ(scanLabel->text(), "开始扫描……");
    EXPECT_EQ(remainingLabel->text(), "预计剩余时间: --:--:--");

    head->startGif();
    head->startGif();
    EXPECT_EQ(runningTimers(head), 1);
    head->setScanText("正在扫描短信……");
    head->updateBackupProgress(50);
    EXPECT_EQ(head->findChild<QProgressBar *>()->value(), 50);

    // From the head's first frame: frames 1 to 8, and the first refresh on
    // the ninth tick.
    for (int frame = 1; frame <= 8; ++frame) {
        tick(head);
        EXPECT_TRUE(shows(phoneLabel, QString("phone-%1.png").arg(frame))) << frame;
        EXPECT_EQ(scanLabel->text(), "开始扫描……") << frame;
    }
    tick(head);
    EXPECT_TRUE(shows(phoneLabel, "phone-1.png"));
    EXPECT_EQ(scanLabel->text(), "正在扫描短信……");
    EXPECT_TRUE(elapsedLabel->text().startsWith("已使用时间: 00:00:0")) << elapsedLabel->text().toStdString();
    EXPECT_TRUE(remainingLabel->text().startsWith("预计剩余时间: ")) << remainingLabel->text().toStdString();
}

TEST_F(HeadBars, StatusHeadShowsTheTipText)
{
    auto *head = window.statusHead();
    auto *tip = head->findChild<QLabel *>("tipLabel");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), "从iTunes设备扫描恢复");
    head->updateTipText("从iPhone设备扫描恢复");
    EXPECT_EQ(tip->text(), "从iPhone设备扫描恢复");
    EXPECT_EQ(tip->font().pointSize(), 18);
}

TEST_F(HeadBars, LeftTabShowsThePageOfTheFirstListedDevice)
{
    const struct {
        std::vector<phone_info> phones;
        int page;
    } cases[] = {{{}, TavrinWindow::PAGE_CONNECT},
                 {{phone(true), phone(false)}, TavrinWindow::PAGE_CONNECTED},
                 {{phone(false), phone(true)}, TavrinWindow::PAGE_TIP}};
    ModeTabWidget *left = tab("leftTab");
    ModeTabWidget *right = tab("rightTab");
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(left->isActive());
    EXPECT_FALSE(right->isActive());
    EXPECT_EQ(left->height(), 95);
    for (const auto &c : cases) {
        window.changePage(TavrinWindow::PAGE_BACKUP_LIST);
        right->setActive(true);
        left->setActive(false);
        GlobalManager::Instance()->getDBHolder()->phoneList = c.phones;
        QTest::mouseClick(left, Qt::LeftButton);
        EXPECT_EQ(window.getCurrentBottomPage(), c.page) << c.phones.size();
        EXPECT_TRUE(left->isActive());
        EXPECT_FALSE(right->isActive());
    }
}

TEST_F(HeadBars, RightTabShowsTheBackupListUnlessADeviceBackupRuns)
{
    ModeTabWidget *left = tab("leftTab");
    ModeTabWidget *right = tab("rightTab");
    ASSERT_TRUE(left && right);
    window.changePage(TavrinWindow::PAGE_CONNECTED);

    PhoneCommunication::Instance()->beginDeviceBackup();
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(window.getCurrentBottomPage(), TavrinWindow::PAGE_CONNECTED);
    EXPECT_TRUE(left->isActive());
    EXPECT_FALSE(right->isActive());

    PhoneCommunication::Instance()->endDeviceBackup();
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_EQ(window.getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
    EXPECT_FALSE(left->isActive());
    EXPECT_TRUE(right->isActive());
}

} // namespace
