#ifndef LOOMFIX_SHELL_TAVRINWINDOW_H
#define LOOMFIX_SHELL_TAVRINWINDOW_H

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <memory>

#include "WindowPages.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class EventHandler;
class PageConnectedWidget;
class PageOneWidget;
class PageThreeWidget;
class PageDetailDBWidget;
class PageTipWidget;
class PageTwoWidget;
class PhoneCommunication;
class ScanHeadWidget;
class StatusHeadWidget;
class ToolHeadWidget;
class guide_view;

// The application's only top-level window: frameless, 1080 x 720, cut into
// the title bar (50 px), the tool band (95 px, one of three head bars) and the
// page area (575 px, one of seven bottom pages), placed by explicit geometry.
// It builds the shell: what its pages ask for goes to the actions of
// GlobalManager's EventHandler, and what the controller reports reaches the
// pages. Two seconds after start it launches the updater once.
class TavrinWindow : public QMainWindow, public WindowPages {
    Q_OBJECT
public:
    explicit TavrinWindow(QWidget *parent = nullptr);
    ~TavrinWindow() override;

    QWidget *getBottomPage(int index) const;
    void changePage(int index);
    int getCurrentBottomPage() const;
    QWidget *getToolPage(int index) const;
    void changeToolPage(int index);

    // The pages by kind.
    ToolHeadWidget *modeTabs() const { return modeTabsPage; }
    StatusHeadWidget *statusHead() const { return statusHeadPage; }
    ScanHeadWidget *scanHead() const { return scanHeadPage; }
    PageTwoWidget *backupList() const { return backupListPage; }
    PageDetailDBWidget *resultPage() const { return resultsPage; }
    PageConnectedWidget *connectedPage() const { return connectedDevicePage; }
    PageTipWidget *tipPage() const { return backupTipPage; }

    void autoSwitch2ConnectPage(bool devicePresent);
    void layout(QSize size);
    // Places the result page under the tool band, or over it at full height
    // once the scan has ended.
    void showResults(bool fullHeight);
    QWidget *getTitleUI();

    // The updater's one argument for the process id pid.
    static QString updaterArgument(qint64 pid);

    QSize windowSize{-1, -1};
    bool detailFullHeight = false;

public slots:
    void quitApplication();
    void maxEvent();
    void restroeNormalEvent(); // the established name, misspelt

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    template <typename Page>
    Page *addToolPage();
    template <typename Page>
    Page *addBottomPage(Page *page);
    // What the pages ask for, to the actions; what the actions ask of the window.
    void connectActions(PageOneWidget *connectPage, PageThreeWidget *installPage, guide_view *guidePage);
    // What the controller reports, to the pages.
    void followController(PhoneCommunication &controller);
    // The scan of a backup is entered: the scan head and the result page.
    void showScanEntered();
    // The result page under the tool band while the scan runs, over it at
    // full height once it has ended.
    void showScanStarted();
    void showScanFinished();
    void showBackupFailure();
    // The first attached device cannot be read: the device mode's tip page,
    // unless the user has gone on to the results, the guide or the tip page.
    void showUnreadableDevice();
    void launchUpdater();

    bool dragging = false;
    QPoint dragOffset;
    // Where the window stood before it was maximised.
    QPoint normalPosition;
    std::unique_ptr<QStackedLayout> bottomStack;
    std::unique_ptr<QStackedLayout> toolStack;
    EventHandler *actions = nullptr;
    QWidget *titleBar = nullptr;
    QWidget *toolPages[TOOL_PAGE_COUNT] = {};
    QWidget *bottomPages[BOTTOM_PAGE_COUNT] = {};
    ToolHeadWidget *modeTabsPage = nullptr;
    StatusHeadWidget *statusHeadPage = nullptr;
    ScanHeadWidget *scanHeadPage = nullptr;
    PageTwoWidget *backupListPage = nullptr;
    PageDetailDBWidget *resultsPage = nullptr;
    PageConnectedWidget *connectedDevicePage = nullptr;
    PageTipWidget *backupTipPage = nullptr;
    QLabel *versionLabel = nullptr;
    QPushButton *minButton = nullptr;
    QPushButton *maxButton = nullptr;
    QPushButton *restoreButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *logoButton = nullptr;
    QLabel *titleLabel = nullptr;
};

#endif
