#include "ScanHeadWidget.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "PageParts.h"
#include "TavrinWindow.h"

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

// The phone frame shown at the next tick; shared by the process, so that a new
// scan goes on from the frame where the last one stood.
int frameIndex = FIRST_FRAME;

QLabel *textLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(PageParts::pointFont(TEXT_POINTS));
    return label;
}

} // namespace

void ScanHeadWidget::Init()
{
    phoneLabel = new QLabel(this);
    phoneLabel->setObjectName("phoneLabel");
    phoneLabel->setPixmap(QPixmap(PageParts::picture("phone-1.png")));
    scanText = tr("开始扫描……");
    scanLabel = textLabel(this, "scanLabel", scanText);
    elapsedLabel = textLabel(this, "elapsedLabel", tr("已使用时间: 00:00:00"));
    remainingLabel = textLabel(this, "remainingLabel", tr("预计剩余时间: 00:00:00"));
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
    setFixedHeight(TavrinWindow::TOOL_HEIGHT);
}

void ScanHeadWidget::startGif()
{
    if (timerId != 0)
        killTimer(timerId);
    timerId = startTimer(TICK_MS, Qt::CoarseTimer);
    startTime = QDateTime::currentSecsSinceEpoch();
    // Nothing of the previous scan stays in view.
    progressBar->setValue(0);
    scanText = tr("开始扫描……");
    refreshClocks();
}

void ScanHeadWidget::setScanText(const QString &text)
{
    scanText = text;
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
    remainingLabel->setText(tr("预计剩余时间: ") + clockText(remainingSeconds(elapsed, progressBar->value())));
    scanLabel->setText(scanText);
}
