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
    void reConnect();
    void startScan();
    void selectHandle();
    void recoveryByPhone();
    // Opens the customer-service link.
    void connectCustomer();
    // The telephone and refresh buttons do nothing.
    void hotLine();
    void freshHandle();
    void insertDB();
    void downloadItunes();
};

#endif
