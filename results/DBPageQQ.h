#ifndef LOOMFIX_RESULTS_DBPAGEQQ_H
#define LOOMFIX_RESULTS_DBPAGEQQ_H

#include <string>

#include "AccountChooserPage.h"

// Category page 3: at most four QQ accounts, all ready to be opened.
class DBPageQQ : public AccountChooserPage {
    Q_OBJECT
public:
    static constexpr int MAX_ACCOUNTS = 4;

    explicit DBPageQQ(ResultSource &source, QWidget *parent = nullptr);
    // Adds the account's row; false when four rows are taken.
    bool insertLoginedQQ(const mqq_account_detail *detail);
    // Lists the accounts of the result store and requests their head images.
    void updateUI();
    void updateHeadImg(std::string key);
    QString getDefaultUID() const { return chosenId(); }
    // Empties the account rows; the title row and the rows stay.
    void clearData();
};

#endif
