#ifndef LOOMFIX_RESULTS_DBPAGEWEIXIN_H
#define LOOMFIX_RESULTS_DBPAGEWEIXIN_H

#include <QString>
#include <QWidget>
#include <string>

#include "chat_records.h"

// Category page 2: the WeChat accounts.
class DBPageWeixin : public QWidget {
public:
    explicit DBPageWeixin(QWidget *parent = nullptr) : QWidget(parent) {}
    void init_list(int) {}
    void insertWXAccount(wchat_account_info) {}
    void updateHandleProgress(std::string, int) {}
    void updateHeadImg(std::string) {}
    QString getDefaultWXID() const { return QString(); }
    void clearData() {}
};

#endif
