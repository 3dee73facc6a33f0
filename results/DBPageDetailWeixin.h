#ifndef LOOMFIX_RESULTS_DBPAGEDETAILWEIXIN_H
#define LOOMFIX_RESULTS_DBPAGEDETAILWEIXIN_H

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <string>

#include "ChatListColumn.h"
#include "PageRecords.h"
#include "chat_records.h"

class ChatPageWriter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWebEngineView;
class ResultSource;
class WchatModel;
class detail_head_title;

// Category page 15: the chats of one WeChat account. On the left the list
// column with three tabs (friends, chat rooms, public accounts) and two hide
// options; on the right the chosen contact above its whole chat. The chat is
// written by the backup's page writer into one file of the data folder, off
// the user-interface thread, and loaded from there.
class DBPageDetailWeixin : public QWidget {
    Q_OBJECT
public:
    explicit DBPageDetailWeixin(ResultSource &source, QWidget *parent = nullptr);

    // Fills the lists of the account of the key (the key the shell has just
    // set) and shows the chat of its first friend with messages.
    void updateWXFriendsInfo(std::string key, wchat_account_info &info);
    // Shows one contact's chat once written; the head panel shows the contact
    // at once.
    void openItemWeb(const WchatDataItem *item);
    // Empties the lists, the search, the chat and the head panel.
    void clearData();
    // Repaints the rows with the head images now in the cache.
    void updateTableImage();
    // Fits the list header and the head panel to the main window's width.
    void resize();
    // The file every chat shown is written into.
    QString chatFile() const;
    // A click on a row: the head panel and the row's chat.
    void tableItemClick(const QModelIndex &index);
    // What an export takes: the rows of the list shown and the account; no
    // rows without a chosen list.
    PageRecords records() const;

    QString accountKey;

    // For tests and the screenshots.
    ChatListColumn *column() const { return listColumn; }
    QTableView *tableView() const { return listColumn->table(); }
    QLineEdit *searchBox() const { return listColumn->searchBox(); }
    QCheckBox *hideNormalBox() const { return listColumn->hideNormalBox(); }
    QCheckBox *hideEmptyBox() const { return listColumn->hideEmptyBox(); }
    QCheckBox *selectAllBox() const { return listColumn->selectAllBox(); }
    QPushButton *timeButton() const { return listColumn->timeButton(); }
    QPushButton *countButton() const { return listColumn->countButton(); }
    QLabel *nicknameLabel() const { return listColumn->nicknameLabel(); }
    QLabel *headImageLabel() const { return listColumn->pictureLabel(); }
    QWebEngineView *webView() const { return web; }
    detail_head_title *headPanel() const { return head; }
    WchatModel *list(int tab) const;

signals:
    // The chat asked for last is in the web view (or the view was emptied).
    void chatShown();

public slots:
    void itemFriendClick();
    void itemQunClick();
    void itemPublicCountClick();
    void switchUser();
    void headCheckClicked(bool checked);
    void hideNodelRecord(bool checked); // the established name, misspelt
    void hideEmptyRecord(bool checked);
    // The list of the chosen tab.
    WchatModel *getSelectModel();
    void resetListStatus();
    void textChanged(const QString &text);
    void lasttimeClick();
    void countClick();

signals:
    // Asks for the account chooser.
    void accountSwitchRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ResultSource &source;
    void openFirstRow();

    ChatListColumn *listColumn = nullptr;
    QWebEngineView *web = nullptr;
    ChatPageWriter *writer = nullptr;
    WchatModel *lists[3] = {};
    detail_head_title *head = nullptr;
};

#endif
