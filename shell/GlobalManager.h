#ifndef LOOMFIX_SHELL_GLOBALMANAGER_H
#define LOOMFIX_SHELL_GLOBALMANAGER_H

#include <QString>

#include "DBHolder.h"
#include "HttpHelper.h"

class QApplication;
class EventHandler;
class PageDetailDBWidget;
class TavrinWindow;
template <typename T>
class ProcessObject;

// The user interface's process-wide object: the application, the main window,
// the result page, the result store, the action object and the three folders.
// It makes the controller with the result store and the action object with
// what the actions use; the window and start-up take what they wire from it.
// User-interface thread only.
class GlobalManager {
public:
    // The application status, read from and written to the controller's
    // flow state: a device backup runs or not.
    enum { APP_IDLE = 0, APP_BACKING_UP = 1 };

    // The process's object, made on the first call. Once released it is never
    // made again: late callers get null.
    static GlobalManager *Instance();
    // Destroys the object; a second call does nothing.
    static void Release();

    void setApplication(QApplication *app) { application = app; }
    QApplication *getApplication() const { return application; }
    void setMainWindow(TavrinWindow *window) { mainWindow = window; }
    TavrinWindow *getMainDialog() const { return mainWindow; }
    EventHandler *getEventHandler() const { return eventHandler; }
    void setDetailDB(PageDetailDBWidget *page) { detailDB = page; }
    PageDetailDBWidget *getDetailDB() const { return detailDB; }
    DBHolder *getDBHolder() { return &dbHolder; }

    // The folders are the controller's too.
    void setCurrentDir(const QString &dir);
    QString getCurrentDir() const { return currentDir; }
    // Also where the result pages' head-image cache lies.
    void setAppdataDir(const QString &dir);
    QString getAppdataDir() const { return appdataDir; }
    void setTempDir(const QString &dir);
    QString getTempDir() const { return tempDir; }
    void setAppStatus(int status);
    int getAppStatus() const;

    HttpHelper &getHttpHelper() { return httpHelper; }

private:
    friend class ProcessObject<GlobalManager>;
    GlobalManager();
    ~GlobalManager();
    GlobalManager(const GlobalManager &) = delete;
    GlobalManager &operator=(const GlobalManager &) = delete;
    void shareFolders();

    QApplication *application = nullptr;
    TavrinWindow *mainWindow = nullptr;
    EventHandler *eventHandler = nullptr;
    PageDetailDBWidget *detailDB = nullptr;
    DBHolder dbHolder;
    QString currentDir;
    QString appdataDir;
    QString tempDir;
    HttpHelper httpHelper;
};

#endif
