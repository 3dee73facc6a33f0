#ifndef LOOMFIX_SHELL_SCANHEADWIDGET_H
#define LOOMFIX_SHELL_SCANHEADWIDGET_H

#include <QString>
#include <QWidget>

#include "ResultCategories.h"

class QLabel;
class QProgressBar;

// Tool page 2, while a scan runs: an animated phone, the scan text, the
// whole-scan progress and the elapsed and remaining-time clocks. The phone
// steps every 100 ms; the clocks and the scan text refresh every eighth step.
class ScanHeadWidget : public QWidget {
    Q_OBJECT
public:
    explicit ScanHeadWidget(QWidget *parent = nullptr);
    void Init();
    // (Re)starts the animation and the elapsed clock, and shows a new scan:
    // the first scan text, no progress, clocks at zero.
    void startGif();
    // Shown at the next clock refresh.
    void setScanText(const QString &text);
    // The texts of the scan's start and of a category's search; the search
    // of the QQ pictures has none.
    void showScanStarted();
    void showCategoryStarted(ResultCategory category);
    QString currentScanText() const { return scanText; }
    void updateBackupProgress(int value);

    // A number of seconds as "hh:mm:ss" (more hour digits when needed).
    static QString clockText(qint64 seconds);
    // The time left after elapsed seconds at progress percent; a progress of
    // 0 or less (none received yet) counts as 1.
    static qint64 remainingSeconds(qint64 elapsed, int progress);
    // The remaining-time clock: dashes until the scan has reported progress
    // and some time has passed, since before that there is no estimate.
    static QString remainingClockText(qint64 elapsed, int progress);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void refreshClocks();

    QLabel *phoneLabel = nullptr;
    QLabel *scanLabel = nullptr;
    QLabel *elapsedLabel = nullptr;
    QLabel *remainingLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QString scanText;
    // The phone frame shown at the next tick; a new scan goes on from the
    // frame where the last one stood.
    int frameIndex;
    int timerId = 0;
    qint64 startTime = 0;
};

#endif
