#ifndef LOOMFIX_SHELL_EVENTHANDLER_H
#define LOOMFIX_SHELL_EVENTHANDLER_H

#include <QObject>
#include <QPointer>

class DBHolder;
class HttpHelper;
class PageConnectedWidget;
class PageDetailDBWidget;
class PageTwoWidget;
class PhoneCommunication;
class StatusHeadWidget;
class ToolHeadWidget;

// The user actions of the shell, one slot per action; owned by GlobalManager,
// which gives it the controller, the result store and the link builder. The
// window attaches the pages the actions read and change, connects what its
// widgets ask for to the actions, and follows the actions' requests for
// another page. User-interface thread only.
class EventHandler : public QObject {
    Q_OBJECT
public:
    // The window's pages that the actions use; the window is the parent of
    // every dialog.
    struct Pages {
        QWidget *window;
        PageTwoWidget *backupList;
        ToolHeadWidget *modeTabs;
        StatusHeadWidget *statusHead;
        PageConnectedWidget *connected;
        PageDetailDBWidget *results;
    };

    EventHandler(PhoneCommunication &controller, DBHolder &store, HttpHelper &links);
    void attach(const Pages &pages);

public slots:
    // Asks for confirmation where work would be lost, then ends the event loop.
    void quitApplication();
    void switchBottomPage(int page);
    // Shows the guide page.
    void resolve();
    // Re-reads the device list and shows the connected page when the first
    // device is readable.
    void reConnect();
    // Scans the backup of the chosen row of the backup list.
    void startScan();
    // Asks for a folder and scans it as a backup.
    void selectHandle();
    // Starts a device backup, which is scanned when it is complete.
    void recoveryByPhone();
    // Export the ticked items, or all items, of the category page shown.
    void exportSel();
    void exportAll();
    // Asks for a folder and starts the shown page's export under a notice
    // that stays up, disabled, until the export ends; with all false a page
    // with nothing ticked only says so.
    void exportData(bool all);
    // Asks, then drops every result and shows the backup list again.
    void retMainUI();
    // Refills the backup list page from the result store's backup table.
    void insertBackupList();
    // Open the customer-service, contact and help links.
    void connectCustomer();
    void connectMe();
    void help();
    // The telephone button does nothing.
    void hotLine();
    // Searches the backup folders again and refills the backup list.
    void freshHandle();
    void insertDB();
    void downloadItunes();

    // The device mode: the connect, connected-device or tip page, by the
    // first listed device.
    void showDeviceMode();
    // The backup mode: the backup list, unless a device backup runs.
    void showBackupMode();
    // From the guide back to the device pages: the connected-device page
    // while a device is attached, else the connect page.
    void leaveGuide();

    // Back from an account's contents to its chooser page; nothing to export there.
    void switchWXUser();
    void switchQQUser();
    void switchWXFujianUser();
    // Open the account chosen on a chooser page: its chats or its attachments.
    // An account the result store does not hold opens the page as it was.
    void viewWeixinRecord();
    void viewQQRecord();
    void viewWeixinFJRecord();

signals:
    // What the actions ask of the window.
    void bottomPageRequested(int page);
    void toolPageRequested(int page);
    void connectPageSwitchRequested(bool devicePresent);
    void resultsPlacementRequested(bool fullHeight);

private:
    void enableExports(bool on);
    // Scans the picked folder, or says why it cannot.
    void scanPickedFolder(const QString &folder);

    PhoneCommunication &controller;
    DBHolder &store;
    HttpHelper &links;
    QPointer<QWidget> window;
    QPointer<PageTwoWidget> backupList;
    QPointer<ToolHeadWidget> modeTabs;
    QPointer<StatusHeadWidget> statusHead;
    QPointer<PageConnectedWidget> connected;
    QPointer<PageDetailDBWidget> results;
};

#endif
