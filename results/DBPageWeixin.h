#ifndef LOOMFIX_RESULTS_DBPAGEWEIXIN_H
#define LOOMFIX_RESULTS_DBPAGEWEIXIN_H

#include <string>

#include "AccountChooserPage.h"

// Category page 2: the WeChat accounts, each waiting until its analysis is
// done. The view button follows the state of the row last clicked.
class DBPageWeixin : public WeixinChooserPage {
    Q_OBJECT
public:
    explicit DBPageWeixin(ResultSource &source, QWidget *parent = nullptr);
    // The analysis progress of the account stored under the key; at 100 the
    // row is done and the account's head images are requested.
    void updateHandleProgress(std::string key, int value);

public slots:
    void cellClicked(int row, int column);

private:
    void requestHeadImages(const std::string &key, const QString &name);
};

#endif
