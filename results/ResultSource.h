#ifndef LOOMFIX_RESULTS_RESULTSOURCE_H
#define LOOMFIX_RESULTS_RESULTSOURCE_H

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ResultCategories.h"
#include "backup.h"
#include "chat_records.h"

class DBHolder;

// What the result pages show and where they get it: the result store, the
// data folder, the backup being shown and its chat lists, and the signals that
// say when something new can be shown. The application's controller is the
// one source and keeps the folder and the key current; a page gets it through
// its constructor and connects to the signals of what it shows.
// User-interface thread only.
class ResultSource : public QObject {
    Q_OBJECT
public:
    // The contact lists of a chat account, by kind.
    enum FriendList { FRIENDS = 1, CHATROOMS = 2, OFFICIAL_ACCOUNTS = 3, UNKNOWNS = 4, QQ_GROUPS = 3 };

    const DBHolder &store() const { return *db; }
    QString dataFolder() const { return folder; }
    // The key of the backup being shown: the udid while a device backup
    // runs, the backup folder once a scan runs; null before the first.
    QString backupKey() const { return key; }

    // The catalogue's backup under backupKey(); null when it holds none.
    std::shared_ptr<commom::details::backup> currentBackup() const;
    // One contact list of a chat account of a backup the catalogue holds;
    // nothing for an unknown backup or kind.
    void getFriendsInfo(const std::string &backupKey, const std::string &account, std::vector<WchatDataItem> &out,
                        int kind);
    void getQQFriendsInfo(const std::string &backupKey, const std::string &account,
                          std::map<long long, mqq_detail> &out, int kind);

signals:
    // The scan of the backup under backupKey() is entered: its results are
    // shown from now on.
    void resultsEntered();
    // The scan's first and last report; before its last, why the scan read
    // nothing of its backup, when it could not.
    void scanStarted();
    void scanFailed(QString reason);
    void scanFinished();
    // The category's results are in the store and its row can be opened:
    // records were found, or for the WeChat accounts, listed when the scan
    // was entered, their analysis has ended.
    void categoryReady(ResultCategory category);
    // The category's search has ended without results.
    void categoryEmpty(ResultCategory category);
    // The WeChat accounts of the backup are in the store.
    void weixinAccountsListed();
    // An account's own head image is on disk; key names it in the store.
    void weixinHeadImageReady(std::string key);
    void qqHeadImageReady(std::string key);
    // More contacts' head images of the chat account shown are on disk.
    void weixinFriendImagesReady();
    void qqFriendImagesReady();
    // The analysis progress of a WeChat account (0 to 100).
    void weixinProgress(std::string key, int percent);

protected:
    // The store outlives the source.
    explicit ResultSource(const DBHolder &store, QObject *parent = nullptr) : QObject(parent), db(&store) {}

    void setDataFolder(const QString &dataFolder) { folder = dataFolder; }
    void setBackupKey(const QString &backupKey) { key = backupKey; }

private:
    const DBHolder *db;
    QString folder;
    QString key;
};

// Has the page load its category's results (its updateUI) each time they
// are ready.
template <typename Page>
void whenReady(ResultSource &source, ResultCategory category, Page *page)
{
    QObject::connect(&source, &ResultSource::categoryReady, page, [category, page](ResultCategory ready) {
        if (ready == category)
            page->updateUI();
    });
}

#endif
