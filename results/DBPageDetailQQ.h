#ifndef LOOMFIX_RESULTS_DBPAGEDETAILQQ_H
#define LOOMFIX_RESULTS_DBPAGEDETAILQQ_H

#include <QString>
#include <QWidget>
#include <string>

#include "chat_records.h"

// Category page 14: the QQ chats of one account.
class DBPageDetailQQ : public QWidget {
public:
    explicit DBPageDetailQQ(QWidget *parent = nullptr) : QWidget(parent) {}
    void resetListStatus() {}
    void updateQQFriendsInfo(std::string, mqq_account_detail &) {}
    void updateTableImage() {}
    void resize() {}
    void clearData() {}

    // The key of the QQ account shown.
    QString currentAccount;
};

#endif
