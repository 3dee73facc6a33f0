#ifndef LOOMFIX_RESULTS_DBPAGEWEIXINFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEWEIXINFUJIAN_H

#include <QString>
#include <QWidget>
#include <string>

#include "chat_records.h"

// Category page 13: the WeChat accounts whose attachments can be shown.
class DBPageWeixinFujian : public QWidget {
public:
    explicit DBPageWeixinFujian(QWidget *parent = nullptr) : QWidget(parent) {}
    void init_list(int) {}
    void insertWXAccount(wchat_account_info) {}
    void updateHeadImg(std::string) {}
    QString getDefaultWXID() const { return QString(); }
    void clearData() {}
};

#endif
