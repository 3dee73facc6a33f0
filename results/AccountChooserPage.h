#ifndef LOOMFIX_RESULTS_ACCOUNTCHOOSERPAGE_H
#define LOOMFIX_RESULTS_ACCOUNTCHOOSERPAGE_H

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "chat_records.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class ResultSource;

// A page where the user picks one chat-app account: a prompt, a table with a
// title row and one row per account (head image, identifiers, state), and the
// view button under it. Rows name their account by column 1, the user name
// or the QQ number.
class AccountChooserPage : public QWidget {
    Q_OBJECT
public:
    // How one kind of chooser looks.
    struct Form {
        QString prompt;
        QStringList titles;
        std::vector<int> columnWidths;
        QSize tableSize;
        int barWidth;            // the progress bar of the status cell
        QString disabledViewImage; // null: the button has no disabled picture
        bool styledScrollBars;
    };

    static constexpr int TITLE_ROW = 0;
    static constexpr int ID_COLUMN = 1;
    static constexpr int HEAD_SIZE = 40;
    static constexpr int DONE = 100;

    // The account rows inserted so far.
    int accountCount() const { return accounts; }

    QTableWidget *table = nullptr;
    QPushButton *viewButton = nullptr;

    // The pieces of an account row's cells; null where the row has none.
    QProgressBar *statusBar(int row) const;
    QLabel *statusIcon(int row) const;
    QLabel *headLabel(int row) const;

public slots:
    // Asks to open the chosen account.
    void dirClick() { emit accountChosen(); }

signals:
    void accountChosen();

protected:
    AccountChooserPage(ResultSource &source, QWidget *parent, Form form);
    void Init();
    void paintEvent(QPaintEvent *event) override;

    // Row 0 carries the column titles.
    void setTitleRow();
    // Gives row r of the table its height, centred items without flags and
    // its background; missing items are made with empty text.
    void dressRow(int r);
    // Makes the next account row: its items selectable, the given id in
    // column 1, the status cell (done or waiting) and the default head image.
    int addAccountRow(const QString &id, bool done);
    void setDone(int row);
    // The last account row whose id is exactly these UTF-8 bytes; -1 when none.
    int rowOf(const std::string &id) const;
    // Shows the picture in the row's head cell at 40 x 40 (empty when the
    // file cannot be read).
    void showHeadImage(int row, const QString &path);
    // The id of the current account row, or of row 1 when there is none.
    QString chosenId() const;
    // Removes and destroys a cell's widget at once, so it never lingers
    // unplaced on the table until the event loop deletes it.
    void dropCellWidget(int row, int column);
    // The account rows are forgotten: the next account goes into row 1.
    void forgetAccounts();

    ResultSource &source;

private:
    void makeStatusCell(int row, bool done);
    void makeHeadCell(int row);

    const Form form;
    int accounts = 0;
};

// The two WeChat choosers: the same accounts, one row per user name, listed
// each time the source has listed them into the store.
class WeixinChooserPage : public AccountChooserPage {
    Q_OBJECT
public:
    // The account rows made for fewer accounts: the others stay empty.
    static constexpr int MIN_ACCOUNT_ROWS = 4;

    // Makes n account rows and the title row, all empty.
    void init_list(int n);
    // An account without a user name gets no row.
    void insertWXAccount(const wchat_account_info *info);
    void updateHeadImg(std::string key);
    QString getDefaultWXID() const { return chosenId(); }
    // Empties the table; its rows stay until the next init_list.
    void clearData();
    // The rows for the store's accounts, at least MIN_ACCOUNT_ROWS, and one
    // account in each, in key order.
    void listAccounts();

protected:
    // New rows are waiting for their analysis, or done at once.
    WeixinChooserPage(ResultSource &source, QWidget *parent, bool rowsStartDone, QString disabledViewImage);
    // The row of the account stored under the key; -1 when none.
    int rowOfKey(const std::string &key) const;

private:
    const bool rowsStartDone;
};

#endif
