#ifndef LOOMFIX_RESULTS_DBPAGEDETAILQQ_H
#define LOOMFIX_RESULTS_DBPAGEDETAILQQ_H

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <string>

#include "QQModel.h"
#include "chat_records.h"

class OptionItem;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWebEngineView;
class ResultSource;
class detail_head_title;

// Category page 14: the chats of one QQ account. The friends or the groups
// are listed on the left; the chosen one's conversation is written by the
// backup's page writer into one file of the data folder and shown on the
// right under the head panel.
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
    // Shows one friend's or group's conversation.
    void openItemWeb(const QQModelItem *row);
    // The file every conversation shown is written into.
    QString conversationFile() const;

    // The key of the account shown: its QQ number.
    QString currentAccount;
    OptionItem *friendTab = nullptr;
    OptionItem *groupTab = nullptr;
    QQModel *friendModel = nullptr;
    QQModel *groupModel = nullptr;
    detail_head_title *headTitle = nullptr;

    QLabel *accountPicture = nullptr;
    QLabel *nicknameLabel = nullptr;
    QPushButton *switchButton = nullptr;
    QLineEdit *searchBox = nullptr;
    QCheckBox *selectAllBox = nullptr;
    QPushButton *lastTimeButton = nullptr;
    QPushButton *countButton = nullptr;
    QCheckBox *hideEmptyBox = nullptr;
    QTableView *table = nullptr;
    QWebEngineView *web = nullptr;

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
    QWidget *makeLeftColumn();
    // Shows one list: its tab selected, its box states back, its first row open.
    void showList(QQModel *model, OptionItem *selected, OptionItem *other);
    // Opens the list's first shown row, or an empty row without the head panel.
    void openFirstRow(const QQModel *model);
    void fitRows();
};

#endif
