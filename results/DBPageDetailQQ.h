#ifndef LOOMFIX_RESULTS_DBPAGEDETAILQQ_H
#define LOOMFIX_RESULTS_DBPAGEDETAILQQ_H

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <string>

#include "ChatListColumn.h"
#include "PageRecords.h"
#include "QQModel.h"
#include "chat_records.h"

class ChatPageWriter;
class QCheckBox;
class QWebEngineView;
class ResultSource;
class detail_head_title;

// Category page 14: the chats of one QQ account. The friends or the groups
// are listed in the list column on the left; the chosen one's conversation is
// written by the backup's page writer into one file of the data folder, off
// the user-interface thread, and shown on the right under the head panel.
class DBPageDetailQQ : public QWidget {
    Q_OBJECT
public:
    explicit DBPageDetailQQ(ResultSource &source, QWidget *parent = nullptr);

    // Lists the account's friends and groups and opens the friend with the
    // most messages.
    void updateQQFriendsInfo(std::string key, const mqq_account_detail &account);
    // Forgets both lists' box states and shows the friends.
    void resetListStatus();
    // The list shown: the groups or the friends.
    QQModel *getSelectModel() const;
    // Repaints the rows with the avatars now on disk.
    void updateTableImage();
    // Empties both lists, the search box, the head panel and the view.
    void clearData();
    // Fits the columns to the main window's width.
    void resize();
    // Shows one friend's or group's conversation once written.
    void openItemWeb(const QQModelItem *row);
    // The file every conversation shown is written into.
    QString conversationFile() const;
    // What an export takes: the rows of the list shown, the account and
    // whether the list is the groups; no rows without a chosen list.
    PageRecords records() const;

    // The key of the account shown: its QQ number.
    QString currentAccount;

    // For tests and the screenshots.
    ChatListColumn *column() const { return listColumn; }
    // The friends (tab 0) or the groups (tab 1).
    QQModel *list(int tab) const;
    QCheckBox *hideEmptyBox() const { return listColumn->hideEmptyBox(); }
    QWebEngineView *webView() const { return web; }
    detail_head_title *headPanel() const { return headTitle; }

signals:
    // The conversation asked for last is in the web view (or the view was
    // emptied).
    void chatShown();

public slots:
    void itemFriendClick();
    void itemQunClick();
    void switchUser();
    void tableItemClick(const QModelIndex &index);
    void hideEmptyRecord(bool bCheck);
    void textChanged(const QString &text);
    void headCheckClicked(bool checked);
    void lasttimeClick();
    void countClick();

signals:
    // Asks for the account chooser.
    void accountSwitchRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ResultSource &source;
    void Init();
    void InitQQFriendsList();
    // Opens the list's first shown row, or an empty row without the head panel.
    void openFirstOf(const QQModel *model);
    void openFirstRow();

    ChatListColumn *listColumn = nullptr;
    ChatPageWriter *writer = nullptr;
    QQModel *friendModel = nullptr;
    QQModel *groupModel = nullptr;
    detail_head_title *headTitle = nullptr;
    QWebEngineView *web = nullptr;
};

#endif
