#include "TavrinWindow.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStackedLayout>

#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageQQ.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "EventHandler.h"
#include "GlobalManager.h"
#include "LoadHelper.h"
#include "MsgDialog.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "PageOneWidget.h"
#include "PageThreeWidget.h"
#include "PageTipWidget.h"
#include "PageTwoWidget.h"
#include "PhoneCommunication.h"
#include "RecordItemDelegate.h"
#include "ScanHeadWidget.h"
#include "StatusHeadWidget.h"
#include "ToolHeadWidget.h"
#include "WorkingFolder.h"
#include "bottomToolWidget.h"
#include "guide_view.h"

namespace {

const int START_TIMER_MS = 2000;
const QRect VERSION_LABEL(4, 700, 50, 20);
const char *const PRODUCT_CODE = "loomfix";
const char *const UPDATER = "/QueltTechUpdate.exe";

QFont uiFont(int pointSize)
{
    QFont font("微软雅黑");
    font.setPointSize(pointSize);
    return font;
}

QPushButton *windowButton(QWidget *parent, const QString &stem, const QString &hover, const QString &pressed)
{
    auto *button = new QPushButton(parent);
    LoadHelper::setButtonImage(button, stem, hover, pressed);
    return button;
}

} // namespace

TavrinWindow::TavrinWindow(QWidget *parent)
    : QMainWindow(parent), bottomStack(new QStackedLayout), toolStack(new QStackedLayout)
{
    GlobalManager *global = GlobalManager::Instance();
    global->setMainWindow(this);
    actions = global->getEventHandler();
    PhoneCommunication &controller = *PhoneCommunication::Instance();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);

    dragging = false;
    titleBar = getTitleUI();
    titleBar->setFixedSize(WINDOW_WIDTH, TITLE_HEIGHT);

    modeTabsPage = addToolPage<ToolHeadWidget>();
    statusHeadPage = addToolPage<StatusHeadWidget>();
    scanHeadPage = addToolPage<ScanHeadWidget>();

    auto *connectPage = addBottomPage(new PageOneWidget(this));
    backupListPage = addBottomPage(new PageTwoWidget(this));
    auto *installPage = addBottomPage(new PageThreeWidget(this));
    resultsPage = addBottomPage(new PageDetailDBWidget(controller, this));
    global->setDetailDB(resultsPage);
    controller.setExportSource(resultsPage);
    connectedDevicePage = addBottomPage(new PageConnectedWidget(this));
    auto *guidePage = addBottomPage(new guide_view(this));
    backupTipPage = addBottomPage(new PageTipWidget(this, windowSize));

    versionLabel = new QLabel(this);
    versionLabel->setText(QString("%1%2").arg("v").arg("3.9"));
    versionLabel->setGeometry(VERSION_LABEL);
    versionLabel->setFont(uiFont(11));
    QPalette palette = versionLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(203, 203, 203));
    versionLabel->setPalette(palette);

    setWindowTitle(tr("Quelt苹果Loomfix"));
    installEventFilter(this);
    startTimer(START_TIMER_MS, Qt::CoarseTimer);

    connectActions(connectPage, installPage, guidePage);
    followController(controller);
}

// Late callers find no window rather than this one gone.
TavrinWindow::~TavrinWindow()
{
    GlobalManager *global = GlobalManager::Instance();
    if (global && global->getMainDialog() == this) {
        global->setMainWindow(nullptr);
        global->setDetailDB(nullptr);
    }
    PhoneCommunication *controller = PhoneCommunication::Instance();
    if (controller && controller->exportSource() == resultsPage)
        controller->setExportSource(nullptr);
}

void TavrinWindow::connectActions(PageOneWidget *connectPage, PageThreeWidget *installPage, guide_view *guidePage)
{
    actions->attach({this, backupListPage, modeTabsPage, statusHeadPage, connectedDevicePage, resultsPage});
    connect(actions, &EventHandler::bottomPageRequested, this, &TavrinWindow::changePage);
    connect(actions, &EventHandler::toolPageRequested, this, &TavrinWindow::changeToolPage);
    connect(actions, &EventHandler::connectPageSwitchRequested, this, &TavrinWindow::autoSwitch2ConnectPage);
    connect(actions, &EventHandler::resultsPlacementRequested, this, &TavrinWindow::showResults);

    connect(modeTabsPage, &ToolHeadWidget::tabChosen, actions, [this](ToolHeadWidget::Tab tab) {
        tab == ToolHeadWidget::DEVICE_TAB ? actions->showDeviceMode() : actions->showBackupMode();
    });
    connect(statusHeadPage, &StatusHeadWidget::customerServiceRequested, actions, &EventHandler::connectCustomer);
    connect(statusHeadPage, &StatusHeadWidget::hotLineRequested, actions, &EventHandler::hotLine);
    for (BottomPage *page : std::initializer_list<BottomPage *>{connectPage, backupListPage, installPage,
                                                                connectedDevicePage, backupTipPage}) {
        connect(page, &BottomPage::customerServiceRequested, actions, &EventHandler::connectCustomer);
        connect(page, &BottomPage::hotLineRequested, actions, &EventHandler::hotLine);
    }
    connect(connectPage, &PageOneWidget::guideRequested, actions, &EventHandler::resolve);
    connect(connectPage, &PageOneWidget::reconnectRequested, actions, &EventHandler::reConnect);
    connect(backupListPage, &PageTwoWidget::refreshRequested, actions, &EventHandler::freshHandle);
    connect(backupListPage, &PageTwoWidget::backupFolderRequested, actions, &EventHandler::selectHandle);
    connect(backupListPage, &PageTwoWidget::startScanRequested, actions, &EventHandler::startScan);
    connect(installPage, &PageThreeWidget::reconnectRequested, actions, &EventHandler::reConnect);
    connect(installPage, &PageThreeWidget::downloadItunesRequested, actions, &EventHandler::downloadItunes);
    connect(connectedDevicePage, &PageConnectedWidget::startRecoveryRequested, actions,
            &EventHandler::recoveryByPhone);
    connect(guidePage, &guide_view::backupListRequested, actions, &EventHandler::showBackupMode);
    connect(guidePage, &guide_view::returnRequested, actions, &EventHandler::leaveGuide);
    connect(backupTipPage, &PageTipWidget::reconnectRequested, actions, &EventHandler::reConnect);

    const bottomToolWidget *tools = resultsPage->getBottomTool();
    connect(tools, &bottomToolWidget::backRequested, actions, &EventHandler::retMainUI);
    connect(tools, &bottomToolWidget::exportSelectedRequested, actions, &EventHandler::exportSel);
    connect(tools, &bottomToolWidget::exportAllRequested, actions, &EventHandler::exportAll);
    connect(resultsPage->weixinAccounts(), &AccountChooserPage::accountChosen, actions,
            &EventHandler::viewWeixinRecord);
    connect(resultsPage->qqAccounts(), &AccountChooserPage::accountChosen, actions, &EventHandler::viewQQRecord);
    connect(resultsPage->weixinAttachAccounts(), &AccountChooserPage::accountChosen, actions,
            &EventHandler::viewWeixinFJRecord);
    connect(resultsPage->weixinChats(), &DBPageDetailWeixin::accountSwitchRequested, actions,
            &EventHandler::switchWXUser);
    connect(resultsPage->qqChats(), &DBPageDetailQQ::accountSwitchRequested, actions, &EventHandler::switchQQUser);
    connect(resultsPage->weixinAttachments(), &DBPageDetailWeixinFujian::accountSwitchRequested, actions,
            &EventHandler::switchWXFujianUser);
}

void TavrinWindow::followController(PhoneCommunication &controller)
{
    connect(&controller, &PhoneCommunication::backupListLoaded, this, [this] { actions->insertBackupList(); });
    connect(&controller, &PhoneCommunication::devicesPresent, this, &TavrinWindow::autoSwitch2ConnectPage);
    connect(&controller, &PhoneCommunication::deviceListed, connectedDevicePage,
            [this](const QString &name) { connectedDevicePage->updateLabelInfo(name, tr("设备已连接")); });
    connect(&controller, &PhoneCommunication::connect_fail, this, &TavrinWindow::showUnreadableDevice);
    connect(&controller, &PhoneCommunication::backupProgress, connectedDevicePage,
            &PageConnectedWidget::updateBackupProgress);
    connect(&controller, &PhoneCommunication::backupComplete, connectedDevicePage,
            &PageConnectedWidget::backupFinish);
    connect(&controller, &PhoneCommunication::backup_fail, this, &TavrinWindow::showBackupFailure);
    connect(&controller, &PhoneCommunication::resultsEntered, this, &TavrinWindow::showScanEntered);
    connect(&controller, &PhoneCommunication::scanStarted, this, &TavrinWindow::showScanStarted);
    connect(&controller, &PhoneCommunication::scanProgress, scanHeadPage, &ScanHeadWidget::updateBackupProgress);
    connect(&controller, &PhoneCommunication::categoryStarted, scanHeadPage, &ScanHeadWidget::showCategoryStarted);
    connect(&controller, &PhoneCommunication::scanFinished, this, &TavrinWindow::showScanFinished);
    connect(&controller, &PhoneCommunication::exportsAvailable, resultsPage,
            [this] { resultsPage->setExportEnabled(true); });
}

void TavrinWindow::showScanEntered()
{
    connectedDevicePage->stopGif();
    scanHeadPage->startGif();
    changeToolPage(TOOL_SCAN);
    changePage(PAGE_RESULTS);
}

void TavrinWindow::showScanStarted()
{
    scanHeadPage->showScanStarted();
    showResults(false);
    layout(windowSize);
}

void TavrinWindow::showScanFinished()
{
    changeToolPage(TOOL_STATUS);
    showResults(true);
    resultsPage->raise();
    layout(windowSize);
}

void TavrinWindow::showBackupFailure()
{
    connectedDevicePage->backupFailed();
    MsgDialog::showNotice(this, tr("温馨提示"), tr("扫描失败，连接被中断，请重新连接手机，或使用iTunes备份恢复！"));
}

void TavrinWindow::showUnreadableDevice()
{
    const int shown = getCurrentBottomPage();
    if (shown != PAGE_CONNECT && shown != PAGE_BACKUP_LIST && shown != PAGE_CONNECTED)
        return;
    modeTabsPage->showTab(ToolHeadWidget::DEVICE_TAB);
    changePage(PAGE_TIP);
}

void TavrinWindow::showResults(bool fullHeight)
{
    detailFullHeight = fullHeight;
    const int top = fullHeight ? TITLE_HEIGHT : TITLE_HEIGHT + TOOL_HEIGHT;
    bottomPages[PAGE_RESULTS]->setGeometry(0, top, windowSize.width(), windowSize.height() - top);
}

template <typename Page>
Page *TavrinWindow::addToolPage()
{
    auto *page = new Page(this);
    page->setGeometry(0, TITLE_HEIGHT, WINDOW_WIDTH, TOOL_HEIGHT);
    page->Init();
    toolPages[toolStack->count()] = page;
    toolStack->addWidget(page);
    return page;
}

template <typename Page>
Page *TavrinWindow::addBottomPage(Page *page)
{
    page->setGeometry(0, TITLE_HEIGHT + TOOL_HEIGHT, WINDOW_WIDTH, WINDOW_HEIGHT - TITLE_HEIGHT - TOOL_HEIGHT);
    bottomPages[bottomStack->count()] = page;
    bottomStack->addWidget(page);
    return page;
}

QWidget *TavrinWindow::getTitleUI()
{
    auto *bar = new QWidget(this);
    bar->setStyleSheet("background:rgb(50, 142, 222);");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);

    const QString logo(":/new/image/res/logo.png");
    logoButton = windowButton(bar, logo, logo, logo);
    titleLabel = new QLabel(bar);
    titleLabel->setFont(uiFont(14));
    titleLabel->setStyleSheet("color: rgb(255, 255, 255)");
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel->setText("Quelt苹果Loomfix");
    minButton = windowButton(bar, ":/new/image/res/min.png", ":/new/image/res/minh.png", ":/new/image/res/mind.png");
    maxButton = windowButton(bar, ":/new/image/res/max.png", ":/new/image/res/maxh.png", ":/new/image/res/maxd.png");
    restoreButton = windowButton(bar, ":/new/image/res/backnm.png", ":/new/image/res/backnmh.png",
                                 ":/new/image/res/backnmd.png");
    closeButton =
        windowButton(bar, ":/new/image/res/close.png", ":/new/image/res/closeh.png", ":/new/image/res/closed.png");

    row->addWidget(logoButton);
    row->addSpacing(10);
    row->addWidget(titleLabel);
    row->addStretch();
    row->addWidget(minButton);
    row->addSpacing(5);
    row->addWidget(maxButton);
    row->addSpacing(5);
    row->addWidget(restoreButton);
    row->addSpacing(5);
    row->addWidget(closeButton);

    connect(minButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(maxButton, &QPushButton::clicked, this, &TavrinWindow::maxEvent);
    connect(restoreButton, &QPushButton::clicked, this, &TavrinWindow::restroeNormalEvent);
    connect(closeButton, &QPushButton::clicked, this, &TavrinWindow::quitApplication);
    return bar;
}

QWidget *TavrinWindow::getBottomPage(int index) const
{
    return bottomStack->widget(index);
}

void TavrinWindow::changePage(int index)
{
    bottomStack->setCurrentIndex(index);
    versionLabel->raise();
}

int TavrinWindow::getCurrentBottomPage() const
{
    return bottomStack->currentIndex();
}

QWidget *TavrinWindow::getToolPage(int index) const
{
    return toolStack->widget(index);
}

void TavrinWindow::changeToolPage(int index)
{
    toolStack->setCurrentIndex(index);
}

void TavrinWindow::autoSwitch2ConnectPage(bool devicePresent)
{
    const int current = getCurrentBottomPage();
    if (devicePresent && (current == PAGE_CONNECT || current == PAGE_TIP))
        changePage(PAGE_CONNECTED);
    else if (!devicePresent && (current == PAGE_CONNECTED || current == PAGE_TIP))
        changePage(PAGE_CONNECT);
}

void TavrinWindow::layout(QSize size)
{
    const int w = size.width(), h = size.height();
    const bool maximisedOnly = windowState() == Qt::WindowMaximized;
    maxButton->setVisible(!maximisedOnly);
    restoreButton->setVisible(maximisedOnly);

    titleBar->setFixedWidth(w);
    for (QWidget *page : toolPages)
        page->setFixedWidth(w);
    for (int index = 0; index < BOTTOM_PAGE_COUNT; ++index) {
        const int top = index == PAGE_RESULTS && detailFullHeight ? TITLE_HEIGHT : TITLE_HEIGHT + TOOL_HEIGHT;
        bottomPages[index]->setFixedSize(w, h - top);
    }

    resultsPage->resizeWidth(w);
    resultsPage->resizePages(w - w / 6);

    versionLabel->setGeometry(VERSION_LABEL.x(), h - VERSION_LABEL.height(), VERSION_LABEL.width(),
                              VERSION_LABEL.height());
    backupTipPage->resize();
}

QString TavrinWindow::updaterArgument(qint64 pid)
{
    return QString("%1%2%3%4%5").arg("software_name=", PRODUCT_CODE, ",parent_process=", QString::number(pid), ",");
}

void TavrinWindow::quitApplication()
{
    actions->quitApplication();
}

void TavrinWindow::maxEvent()
{
    // The window's size is fixed: free it for the screen's work area, and take
    // that area also where no window manager maximises the window.
    normalPosition = pos();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        setGeometry(QRect(area.topLeft(), area.size().expandedTo(minimumSize())));
    }
    showMaximized();
    // Without a window manager no resize may follow the change of state.
    layout(size());
}

void TavrinWindow::restroeNormalEvent()
{
    showNormal();
    setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    move(normalPosition);
    layout(size());
}

bool TavrinWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

void TavrinWindow::timerEvent(QTimerEvent *event)
{
    killTimer(event->timerId());
    launchUpdater();
}

// Starts the updater once and records its process id (0 when it could not be
// started) in "Set.ini".
void TavrinWindow::launchUpdater()
{
    const QString argument = updaterArgument(QCoreApplication::applicationPid());
    qDebug() << argument;
    const QString program = GlobalManager::Instance()->getCurrentDir() + UPDATER;
    qDebug() << program;
    auto *updater = new QProcess(this);
    updater->start(program, QStringList{argument}, QIODevice::ReadWrite);
    const qint64 pid = updater->waitForStarted() ? updater->processId() : 0;
    qDebug() << pid;

    QSettings settings(WorkingFolder::file("Set.ini"), QSettings::IniFormat);
    settings.setIniCodec("GBK");
    settings.setValue("/Update/pid", QString::number(pid));
}

void TavrinWindow::mousePressEvent(QMouseEvent *event)
{
    if (!isMaximized()) {
        if (event->pos().y() > TITLE_HEIGHT)
            return;
        dragging = true;
        dragOffset = event->globalPos() - pos();
    }
    QMainWindow::mousePressEvent(event);
}

void TavrinWindow::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void TavrinWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!isMaximized() && dragging && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - dragOffset;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            dragOffset = event->globalPos() - pos();
        }
    }
    QMainWindow::mouseMoveEvent(event);
}

void TavrinWindow::resizeEvent(QResizeEvent *event)
{
    windowSize = event->size();
    RecordItemDelegate::setWindowWidth(windowSize.width());
    layout(event->size());
}

bool TavrinWindow::nativeEvent(const QByteArray &, void *, long *)
{
    return false;
}
