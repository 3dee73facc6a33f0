#include "ScanHeadWidget.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "PageParts.h"
#include "WindowPages.h"

namespace {

const int TICK_MS = 100;
const int FIRST_FRAME = 1;
const int LAST_FRAME = 8;
const int TEXT_POINTS = 13;
const int PHONE_SPACING = 55;
const int RIGHT_SPACING = 40;
const int CLOCK_SPACING = 40;
const int SECONDS_PER_HOUR = 3600;
const int SECONDS_PER_MINUTE = 60;
const int PERCENT = 100;

const char *const SCAN_STARTED_TEXT = "开始扫描……";
const char *const NO_ESTIMATE_CLOCK = "--:--:--";

// What the scan head says while a category is searched.
struct CategoryText {
    ResultCategory category;
    const char *text;
};
const CategoryText CATEGORY_TEXTS[] = {
    {ResultCategory::LOCAL_IMAGES, "正在扫描本地图片……"},
    {ResultCategory::MESSAGE, "正在扫描短信……"},
    {ResultCategory::CONTACTS, "正在扫描联系人……"},
    {ResultCategory::QQ, "正在扫描QQ……"},
    {ResultCategory::WEIXIN, "正在扫描微信……"},
    {ResultCategory::NOTES, "正在扫描备忘录……"},
    {ResultCategory::SAFARI, "正在扫描safari浏览器……"},
    {ResultCategory::WEIXIN_IMAGES, "正在扫描微信图片……"},
    {ResultCategory::OTHER_IMAGES, "正在扫描其他图片……"},
    {ResultCategory::CALENDAR, "正在扫描日历……"},
    {ResultCategory::REMINDERS, "正在扫描提醒事项……"},
    {ResultCategory::NOTES_ATTACH, "正在扫描备忘录附件……"},
    {ResultCategory::WEIXIN_ATTACH, "正在扫描微信附件……"},
};

QLabel *textLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(PageParts::pointFont(TEXT_POINTS));
    return label;
}

} // namespace

ScanHeadWidget::ScanHeadWidget(QWidget *parent) : QWidget(parent), frameIndex(FIRST_FRAME) {}

void ScanHeadWidget::Init()
{
    phoneLabel = new QLabel(this);
    phoneLabel->setObjectName("phoneLabel");
    phoneLabel->setPixmap(QPixmap(PageParts::picture("phone-1.png")));
    scanText = tr(SCAN_STARTED_TEXT);
    scanLabel = textLabel(this, "scanLabel", scanText);
    elapsedLabel = textLabel(this, "elapsedLabel", tr("已使用时间: 00:00:00"));
    remainingLabel = textLabel(this, "remainingLabel", tr("预计剩余时间: ") + NO_ESTIMATE_CLOCK);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, PERCENT);
    progressBar->setTextVisible(false);
    progressBar->setStyleSheet(PageParts::PROGRESS_STYLE);

    auto *clocks = new QHBoxLayout;
    clocks->addWidget(remainingLabel);
    clocks->addSpacing(CLOCK_SPACING);
    clocks->addWidget(elapsedLabel);
    clocks->addStretch();
    auto *column = new QVBoxLayout;
    column->addWidget(scanLabel);
    column->addWidget(progressBar);
    column->addLayout(clocks);
    auto *row = new QHBoxLayout(this);
    row->addSpacing(PHONE_SPACING);
    row->addWidget(phoneLabel);
    row->addSpacing(PHONE_SPACING);
    row->addLayout(column);
    row->addSpacing(RIGHT_SPACING);
    setFixedHeight(WindowPages::TOOL_HEIGHT);
}

void ScanHeadWidget::startGif()
{
    if (timerId != 0)
        killTimer(timerId);
    timerId = startTimer(TICK_MS, Qt::CoarseTimer);
    startTime = QDateTime::currentSecsSinceEpoch();
    // Nothing of the previous scan stays in view.
    progressBar->setValue(0);
    scanText = tr(SCAN_STARTED_TEXT);
    refreshClocks();
}

void ScanHeadWidget::setScanText(const QString &text)
{
    scanText = text;
}

void ScanHeadWidget::showScanStarted()
{
    setScanText(tr(SCAN_STARTED_TEXT));
}

void ScanHeadWidget::showCategoryStarted(ResultCategory category)
{
    for (const CategoryText &searched : CATEGORY_TEXTS)
        if (searched.category == category)
            setScanText(tr(searched.text));
}

void ScanHeadWidget::updateBackupProgress(int value)
{
    progressBar->setValue(value);
}

QString ScanHeadWidget::clockText(qint64 seconds)
{
    const QChar zero('0');
    return QString("%1:%2:%3")
        .arg(seconds / SECONDS_PER_HOUR, 2, 10, zero)
        .arg(seconds / SECONDS_PER_MINUTE % SECONDS_PER_MINUTE, 2, 10, zero)
        .arg(seconds % SECONDS_PER_MINUTE, 2, 10, zero);
}

qint64 ScanHeadWidget::remainingSeconds(qint64 elapsed, int progress)
{
    const qint64 percent = progress > 0 ? progress : 1;
    return elapsed * PERCENT / percent - elapsed;
}

QString ScanHeadWidget::remainingClockText(qint64 elapsed, int progress)
{
    if (progress <= 0 || elapsed <= 0)
        return NO_ESTIMATE_CLOCK;
    return clockText(remainingSeconds(elapsed, progress));
}

void ScanHeadWidget::timerEvent(QTimerEvent *)
{
    if (frameIndex > LAST_FRAME) {
        frameIndex = FIRST_FRAME;
        refreshClocks();
    }
    phoneLabel->setPixmap(QPixmap(PageParts::picture(QString("phone-%1.png").arg(frameIndex))));
    ++frameIndex;
}

void ScanHeadWidget::refreshClocks()
{
    const qint64 elapsed = QDateTime::currentSecsSinceEpoch() - startTime;
    elapsedLabel->setText(tr("已使用时间: ") + clockText(elapsed));
    remainingLabel->setText(tr("预计剩余时间: ") + remainingClockText(elapsed, progressBar->value()));
    scanLabel->setText(scanText);
}
