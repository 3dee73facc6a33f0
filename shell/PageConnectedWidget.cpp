#include "PageConnectedWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "PageParts.h"

namespace {

const QSize BAR_SIZE(900, 30);
const QSize NOTICE_SIZE(900, 40);
const int START_WIDTH = 200;
const int LABEL_POINTS = 21;
const QColor NAME_COLOUR(53, 108, 228);
const QColor STATUS_COLOUR(92, 53, 53);
const int ANIMATION_MS = 1000;
const int FRAME_COUNT = 10;
const int PERCENT = 100;
const int TOP_SPACING = 35;
const int NAME_INDENT = 55;
const int NAME_GAP = 25;
const int NOTICE_INDENT = 10;
const int FOOT_GAP = 30;
const int BOTTOM_SPACING = 20;
const char *const BACKUP_NOTICE =
    "温馨提示：文件扫描备份中，移动手机易导致USB接触不良扫描失败，请不要移动手机，耐心等待扫描完毕";

// The transfer frame shown at the next tick; shared by the process, so that a
// second backup goes on from the frame where the first one stopped.
int frameCounter = 0;

QLabel *deviceLabel(QWidget *parent, const char *name, const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(PageParts::pointFont(LABEL_POINTS));
    PageParts::setTextColour(label, colour);
    return label;
}

} // namespace

PageConnectedWidget::PageConnectedWidget(QWidget *parent) : BottomPage(parent)
{
    Init();
}

void PageConnectedWidget::Init()
{
    using namespace PageParts;
    progressBar = new QProgressBar(this);
    progressBar->setObjectName("progressBar");
    progressBar->setFixedSize(BAR_SIZE);
    progressBar->setRange(0, PERCENT);
    progressBar->setStyleSheet(PROGRESS_STYLE);
    noticeLabel = new QLabel(tr(BACKUP_NOTICE), this);
    noticeLabel->setObjectName("noticeLabel");
    noticeLabel->setFixedSize(NOTICE_SIZE);
    startButton = imageButton(this, "backupstart.png", "backupstartd.png", "backupstartd.png", false);
    startButton->setObjectName("startButton");
    startButton->setFixedWidth(START_WIDTH);
    nameLabel = deviceLabel(this, "nameLabel", "iPhone", NAME_COLOUR);
    statusLabel = deviceLabel(this, "statusLabel", tr("设备已连接"), STATUS_COLOUR);
    animationLabel = new QLabel(this);
    animationLabel->setObjectName("animationLabel");
    animationLabel->setPixmap(QPixmap(picture("bg_backuping_00.png")));

    auto *names = new QHBoxLayout;
    names->setMargin(0);
    names->setSpacing(0);
    names->addSpacing(NAME_INDENT);
    names->addWidget(nameLabel);
    names->addSpacing(NAME_GAP);
    names->addWidget(statusLabel);
    names->addStretch();
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addSpacing(NOTICE_INDENT);
    noticeRow->addWidget(noticeLabel);
    auto *foot = new QHBoxLayout;
    foot->addStretch();
    addSupportButtons(foot);
    foot->addStretch();

    auto *page = new QVBoxLayout(this);
    page->setMargin(0);
    page->setSpacing(0);
    page->addSpacing(TOP_SPACING);
    page->addLayout(names);
    page->addStretch();
    page->addWidget(animationLabel, 0, Qt::AlignCenter);
    page->addStretch();
    page->addLayout(noticeRow);
    page->addWidget(progressBar, 0, Qt::AlignHCenter);
    page->addWidget(startButton, 0, Qt::AlignCenter);
    page->addSpacing(FOOT_GAP);
    page->addLayout(foot);
    page->addSpacing(BOTTOM_SPACING);

    noticeLabel->hide();
    progressBar->hide();
    startButton->show();
    connect(startButton, &QPushButton::clicked, this, &PageConnectedWidget::startRecovery);
}

void PageConnectedWidget::updateLabelInfo(const QString &name, const QString &status)
{
    nameLabel->setText(name);
    statusLabel->setText(status);
}

void PageConnectedWidget::updateBackupProgress(int value)
{
    progressBar->setValue(value);
}

void PageConnectedWidget::backupFinish()
{
    progressBar->hide();
    noticeLabel->setText(tr("备份已完成, 数据正在做最后整理, 请勿移除手机"));
    noticeLabel->show();
}

void PageConnectedWidget::backupFailed()
{
    updateBackupProgress(0);
    showBackupProgress(false);
    stopGif();
}

void PageConnectedWidget::showBackupProgress(bool show)
{
    if (show)
        progressBar->setValue(0);
    noticeLabel->setVisible(show);
    progressBar->setVisible(show);
    startButton->setVisible(!show);
}

void PageConnectedWidget::stopGif()
{
    if (animationTimer != 0)
        killTimer(animationTimer);
    animationTimer = 0;
}

void PageConnectedWidget::startRecovery()
{
    noticeLabel->setText(tr(BACKUP_NOTICE));
    showBackupProgress(true);
    emit startRecoveryRequested();
    // A timer left over from a backup whose folder could not be registered
    // would step the animation twice as fast and never be killed.
    stopGif();
    animationTimer = startTimer(ANIMATION_MS, Qt::CoarseTimer);
}

void PageConnectedWidget::timerEvent(QTimerEvent *)
{
    if (frameCounter >= FRAME_COUNT)
        frameCounter = 0;
    animationLabel->setPixmap(QPixmap(PageParts::picture(QString("bg_backuping_0%1.png").arg(frameCounter))));
    ++frameCounter;
}
