#ifndef LOOMFIX_SHELL_PHONECOMMUNICATION_H
#define LOOMFIX_SHELL_PHONECOMMUNICATION_H

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ResultSource.h"
#include "chat_records.h"

template <typename T>
class ProcessObject;

class DBHolder;
class MsgDialog;
class PageDetailDBWidget;

// Where the application is. Each transition has one function:
//   from                    to               by
//   Idle                    BackingUp        beginDeviceBackup (the user starts a device backup)
//   BackingUp               BackupCancelled  timerEvent (the watchdog saw no progress)
//   BackingUp, Cancelled    Idle             endDeviceBackup (the backup's end or failure report)
//   Idle                    Scanning         seek_backup (a listed, picked or fresh backup's scan)
//   Scanning                Results          showScanResults (the scan's finished report)
//   Scanning, Results       Idle             leaveResults (back to the backup list)
// A transition asked for in any other state is refused: the state stays and
// the function answers false. The result page is shown while Scanning or
// Results; the backup watchdog runs only while BackingUp.
enum class FlowState { Idle, BackingUp, BackupCancelled, Scanning, Results };

// The controller between the user interface and the backup catalogue: the
// catalogue's folders and callbacks, the report log, device events, device
// backups with their stall watchdog, and the scans with the result store they
// fill; the result pages' source. It knows no widget: every report and device
// event leaves it as a typed signal, which the window and the pages follow.
// User-interface thread only. Its members keep their established names,
// snake_case and misspellings included.
class PhoneCommunication : public ResultSource {
    Q_OBJECT
public:
    // A device backup that reports no progress for this long is cancelled.
    static const int BACKUP_WATCHDOG_MS = 300000;

    // The controller, made with the result store by GlobalManager (make).
    // Null before that and once released: it is never made again.
    static PhoneCommunication *Instance();
    static PhoneCommunication *make(DBHolder &store);
    static void Release();

    // Meta types, signal wiring, the catalogue's folders and callbacks, the
    // first backup list and the page assets in the data folder.
    void Init();
    // Sets the catalogue's exiting flag and disconnects the report signal:
    // no report reaches the user interface afterwards.
    void UnInit();

    // A device attached (IDEVICE_DEVICE_ADD) or detached
    // (IDEVICE_DEVICE_REMOVE); called on the device library's event thread,
    // handled on the user-interface thread.
    void addormovePhone(int type, std::string udid);
    // Reloads the result store's backup table from the catalogue.
    void get_backup_list();
    void get_phone_list();
    // Backs the first listed device up into the data folder.
    void get_backup();

    // Starts the scan of every reader of a registered backup; refused while
    // a device backup, another scan or its results are under way.
    bool seek_backup(const std::string &folder);
    // The backup's WeChat accounts into the result store.
    void list_wchat_accounts(const std::string &key);
    // The one way into the results of a registered backup, for a listed, a
    // picked and a fresh device backup alike: lists its WeChat accounts,
    // starts its scan and makes it the backup shown. Refused (false, nothing
    // listed) unless idle.
    bool enterResults(const std::string &folder);
    // Registers a folder the user picked and scans it; a folder that is no
    // backup changes nothing and gives false.
    bool scan_target_backup(const std::string &folder);

    // The key of the backup being shown: the udid while a device backup
    // runs, the backup folder once a scan runs.
    void setCurrentBackupKey(const QString &key) { setBackupKey(key); }
    // The application's folder (the external programs and the page assets
    // beside it), the data folder and the temporary folder; GlobalManager
    // sets them with its own.
    void setFolders(const QString &application, const QString &data, const QString &temp);
    QString applicationFolder() const { return appFolder; }
    // The result page whose lists and grids the exports copy; the window
    // showing it sets it, and clears it when it goes.
    void setExportSource(PageDetailDBWidget *page) { exportPage = page; }
    PageDetailDBWidget *exportSource() const { return exportPage; }

    // The ticked items of a category page's list or grid; 0 for a page that
    // exports nothing (the account choosers, the scanning page, a chat page
    // without a chosen tab, any other number).
    int getSelectItemsNum(int page);
    // The outputs an export of a category page would write: one per exported
    // row (all rows with all, else the ticked ones), none for a conversation
    // row without messages; 0 where getSelectItemsNum gives 0.
    int getExportItemsNum(int page, bool all);

    // The exports of the category pages into a folder the user chose: each
    // takes the records its page hands it (it exports all rows with all,
    // else the ticked ones; a chat page also names its account), prepares its
    // category folder and starts one export thread, whose end export_finish
    // tells. False when nothing was started.
    bool export_contacts(QString folder, bool all);
    bool export_message(QString folder, bool all);
    bool export_localimg(QString folder, bool all);
    bool export_weixinimg(QString folder, bool all);
    bool export_qqimg(QString folder, bool all);
    bool export_otherimg(QString folder, bool all);
    bool export_notes(QString folder, bool all);
    bool export_calender(QString folder, bool all);
    bool export_reminder(QString folder, bool all);
    bool export_safari(QString folder, bool all);
    bool export_notes_attach(QString folder, bool all);
    bool export_qq(QString folder, bool all);
    bool export_weixin(QString folder, bool all);
    bool export_weixin_attach(QString folder, bool all);

    // The notice shown while an export runs and at its end; it deletes itself
    // when closed. Null once it is closed.
    void setExportNotice(MsgDialog *notice);
    MsgDialog *exportNotice() const;

    FlowState flowState() const { return flow; }
    bool deviceBackupRuns() const { return flow == FlowState::BackingUp || flow == FlowState::BackupCancelled; }
    bool resultsShown() const { return flow == FlowState::Scanning || flow == FlowState::Results; }
    bool beginDeviceBackup();
    // Also stops the watchdog.
    bool endDeviceBackup();
    bool showScanResults();
    bool leaveResults();

    void setWatchdogInterval(int milliseconds) { watchdogInterval = milliseconds; }
    // The live watchdog timer's id, 0 without one, -1 from its expiry until
    // the cancelled backup ends.
    int watchdogTimer() const { return flow == FlowState::BackupCancelled ? -1 : watchdogId; }

signals:
    void add_or_remove_phone(int type, std::string uuid);
    // scan: the number of the scan that reported (0 for other work).
    void despatch_callback_signal(int operation, int type, double progress, std::string msg, std::string key,
                                  quint64 scan);
    // The catalogue holds a new backup: one made from the device or picked.
    void updateBackupList();
    // The result store's backup table was loaded again.
    void backupListLoaded();
    // After a device was attached or detached: whether any is attached now,
    // and the name of the first listed one (after an attach).
    void devicesPresent(bool present);
    void deviceListed(QString name);
    // The first listed device cannot be read.
    void connect_fail();
    // The running device backup's progress in percent; its data is complete.
    void backupProgress(int percent);
    void backupComplete();
    // The device backup failed, or its folder cannot be opened.
    void backup_fail();
    // The whole scan's progress in percent; a category's search begins.
    void scanProgress(int percent);
    void categoryStarted(ResultCategory category);
    // An export thread ended, with how many of its outputs it wrote and how
    // many failed.
    void export_finish(int written, int failed);
    // The end of an export has been shown: the next one may start.
    void exportsAvailable();

public slots:
    void cancel_backup();
    // Every worker report enters here, on the reporting thread.
    void despatch_callback(int operation, int type, double progress, std::string msg, std::string key);
    void backup_callback(uint32_t receivedBytes, uint32_t totalBytes);
    void add_or_remove_phone_impl(int type, std::string uuid);
    // The one place where reports change the user interface; a report of a
    // scan that is no longer current (the user left its backup) is dropped.
    void despatch_callback_signal_impl(int operation, int type, double progress, std::string msg,
                                       std::string key, quint64 scan = 0);
    // Loads the backup table again, with the backup the catalogue gained.
    void updateBackupListUI();
    void export_finish_notify(int written = 0, int failed = 0);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    friend class ProcessObject<PhoneCommunication>;
    explicit PhoneCommunication(DBHolder &store);

    void handleDeviceEvent(int type, const std::string &udid);
    void dispatchCategory(int operation, int type, const std::string &key);
    // failure: why a finished scan could read nothing of its backup.
    void dispatchScan(int type, double progress, const std::string &failure);
    void dispatchDeviceBackup(int type, double progress);
    // A backup the catalogue has just registered: listed, then scanned.
    void scanRegistered(const std::string &folder);
    void stopWatchdog();
    // Moves to the state to when the flow is in one of the states from.
    bool moveFlow(std::initializer_list<FlowState> from, FlowState to);

    DBHolder &results;
    QString appFolder;
    QString tempFolder;
    PageDetailDBWidget *exportPage = nullptr;
    FlowState flow = FlowState::Idle;
    QPointer<MsgDialog> notice;
    int watchdogId = 0;
    int watchdogInterval = BACKUP_WATCHDOG_MS;
};

// Texts of the device layer and the catalogue travel in queued signals.
Q_DECLARE_METATYPE(std::string)

// The folders of page assets ("/images", "/css", "/js") of resources copied
// into folder, where the generated pages find them; failures are ignored.
void copyPageAssets(const QString &resources, const QString &folder);

// Copies the folder tree from into to (made when missing, one level); an
// existing file is replaced. Every folder of to is made or entered as a real
// folder and every file written as an output file: a link met there is
// replaced, never followed. Stops with false at the first folder it cannot
// make or file it cannot copy.
bool copyFolderTree(const QString &from, const QString &to);

#endif
