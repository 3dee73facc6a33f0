#ifndef LOOMFIX_SHELL_EVENTHANDLER_H
#define LOOMFIX_SHELL_EVENTHANDLER_H

// The user actions of the shell, one method per action; owned by
// GlobalManager. User-interface thread only.
class EventHandler {
public:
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

    // Back from an account's contents to its chooser page; nothing to export there.
    void switchWXUser();
    void switchQQUser();
    void switchWXFujianUser();
    // Open the account chosen on a chooser page: its chats or its attachments.
    // An account the result store does not hold opens the page as it was.
    void viewWeixinRecord();
    void viewQQRecord();
    void viewWeixinFJRecord();
};

#endif
