#ifndef LOOMFIX_SHELL_TAVRINWINDOW_H
#define LOOMFIX_SHELL_TAVRINWINDOW_H

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class PageConnectedWidget;
class PageDetailDBWidget;
class PageTipWidget;
class PageTwoWidget;
class ScanHeadWidget;
class StatusHeadWidget;
class ToolHeadWidget;

// The application's only top-level window: frameless, 1080 x 720, cut into
// the title bar (50 px), the tool band (95 px, one of three head bars) and the
// page area (575 px, one of seven bottom pages), placed by explicit geometry.
// Two seconds after start it launches the updater once.
class TavrinWindow : public QMainWindow {
    Q_OBJECT
public:
    enum ToolPage { TOOL_MODE_TABS, TOOL_STATUS, TOOL_SCAN, TOOL_PAGE_COUNT };
    enum BottomPage {
        PAGE_CONNECT,
        PAGE_BACKUP_LIST,
        PAGE_INSTALL_ITUNES,
        PAGE_RESULTS,
        PAGE_CONNECTED,
        PAGE_GUIDE,
        PAGE_TIP,
        BOTTOM_PAGE_COUNT
    };
    static const int TITLE_HEIGHT = 50;
    static const int TOOL_HEIGHT = 95;
    static const int WINDOW_WIDTH = 1080;
    static const int WINDOW_HEIGHT = 720;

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
    PageDetailDBWidget *makeResultPage();
    void launchUpdater();

    bool dragging = false;
    QPoint dragOffset;
    std::unique_ptr<QStackedLayout> bottomStack;
    std::unique_ptr<QStackedLayout> toolStack;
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
