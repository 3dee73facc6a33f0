#ifndef LOOMFIX_RESULTS_CHATLISTCOLUMN_H
#define LOOMFIX_RESULTS_CHATLISTCOLUMN_H

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <vector>

class ChatListModel;
class OptionItem;
class QAbstractItemDelegate;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The left column of a chat page, alike for every chat app: the account bar
// with its switch button, a search box, one tab per contact list, the list
// header with the select-all box and the two sort buttons, the list, and the
// bar of hide options. It keeps the boxes in step with the states each list
// remembers; what a search or a row shows is left to the page.
class ChatListColumn : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        const char *image;         // not selected
        const char *selectedImage; // selected
        QString caption;
    };
    // What differs between the apps.
    struct Look {
        const char *emptyPicture; // the account picture before an account is shown
        QString emptyNickname;
        QString searchHint;
        std::vector<Tab> tabs;  // in the order of the lists
        bool hideNormalOption; // the option that hides contacts without deleted messages
    };

    // The lists belong to the caller and outlive the column; one per tab.
    ChatListColumn(const Look &look, QAbstractItemDelegate *rows, std::vector<ChatListModel *> lists,
                   QWidget *parent);

    // The list of the selected tab; null when no tab is selected.
    ChatListModel *shownList() const;
    ChatListModel *list(int tab) const;
    int listCount() const { return static_cast<int>(lists.size()); }

    // Selects the tab, puts its list's states back into the boxes and shows
    // the list; then tabChosen.
    void chooseTab(int tab);
    // Forgets every list's box states and chooses the first tab.
    void resetLists();
    void showAccount(const QString &nickname, const QString &picture);
    void showNoAccount();
    void clearSearch();
    // Fits the list header to the width of the result page's page area.
    void fitWidths(int pageArea);
    void fitRows();

    // The boxes and buttons of the shown list; a click on one does the same.
    void hideNormalRows(bool hide);
    void hideEmptyRows(bool hide);
    void tickAllRows(bool tick);
    void sortByTime();
    void sortByCount();

    OptionItem *tab(int index) const;
    QLabel *nicknameLabel() const { return nickname; }
    QLabel *pictureLabel() const { return picture; }
    QPushButton *switchButton() const { return switcher; }
    QLineEdit *searchBox() const { return search; }
    QCheckBox *selectAllBox() const { return selectAll; }
    QPushButton *timeButton() const { return lasttime; }
    QPushButton *countButton() const { return count; }
    QCheckBox *hideEmptyBox() const { return hideEmpty; }
    // Null without the hide-normal option.
    QCheckBox *hideNormalBox() const { return hideNormal; }
    QTableView *table() const { return view; }

signals:
    void tabChosen(int tab);
    void searchChanged(const QString &text);
    void rowClicked(const QModelIndex &index);
    void switchClicked();

private:
    QWidget *buildAccountBar(const Look &look);
    QWidget *buildTabBar(const Look &look);
    QWidget *buildListHeader();
    QWidget *buildOptionBar(bool hideNormalOption);

    std::vector<ChatListModel *> lists;
    std::vector<OptionItem *> tabs;
    QLabel *picture = nullptr;
    QLabel *nickname = nullptr;
    QPushButton *switcher = nullptr;
    QLineEdit *search = nullptr;
    QCheckBox *selectAll = nullptr;
    QPushButton *lasttime = nullptr;
    QPushButton *count = nullptr;
    QCheckBox *hideNormal = nullptr;
    QCheckBox *hideEmpty = nullptr;
    QTableView *view = nullptr;
    const char *emptyPicture;
    QString emptyNickname;
    // The sort buttons' directions, true after an ascending sort by that key;
    // they belong to the buttons, so every list and account shares them.
    bool timeAscending = false;
    bool countAscending = false;
};

#endif
