#ifndef LOOMFIX_SHELL_PAGECONNECTEDWIDGET_H
#define LOOMFIX_SHELL_PAGECONNECTEDWIDGET_H

#include "BottomPage.h"

class QLabel;
class QProgressBar;
class QPushButton;

// Bottom page 4: names the attached device and starts a fresh backup of it;
// while the backup runs it shows a notice, the progress and a ten-frame
// transfer animation (one frame a second).
class PageConnectedWidget : public BottomPage {
    Q_OBJECT
public:
    explicit PageConnectedWidget(QWidget *parent = nullptr);
    void Init();

    void updateLabelInfo(const QString &name, const QString &status);
    void updateBackupProgress(int value);
    // The backup is complete: its data is being put in order.
    void backupFinish();
    // The backup failed: no progress, the start button again, the animation
    // stopped at its frame.
    void backupFailed();
    // true: the backup's notice and progress; false: the start button again.
    void showBackupProgress(bool show);
    void stopGif();

public slots:
    // Shows the running backup and asks for it.
    void startRecovery();

signals:
    void startRecoveryRequested();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QProgressBar *progressBar = nullptr;
    QLabel *noticeLabel = nullptr;
    QPushButton *startButton = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *animationLabel = nullptr;
    int animationTimer = 0;
};

#endif
