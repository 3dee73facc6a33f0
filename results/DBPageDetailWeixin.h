#ifndef LOOMFIX_RESULTS_DBPAGEDETAILWEIXIN_H
#define LOOMFIX_RESULTS_DBPAGEDETAILWEIXIN_H

#include <QString>
#include <QWidget>
#include <string>

#include "chat_records.h"

// Category page 15: the WeChat chats of one account.
class DBPageDetailWeixin : public QWidget {
public:
    explicit DBPageDetailWeixin(QWidget *parent = nullptr) : QWidget(parent) {}
    void resetListStatus() {}
    void updateWXFriendsInfo(std::string, wchat_account_info &) {}
    void updateTableImage() {}
    void resize() {}
    void clearData() {}

    // The key of the WeChat account shown.
    QString accountKey;
};

#endif
