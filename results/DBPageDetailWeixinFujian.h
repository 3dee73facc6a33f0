#ifndef LOOMFIX_RESULTS_DBPAGEDETAILWEIXINFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEDETAILWEIXINFUJIAN_H

#include <QString>
#include <QWidget>
#include <string>

#include "chat_records.h"

// Category page 16: the attachments of one WeChat account.
class DBPageDetailWeixinFujian : public QWidget {
public:
    explicit DBPageDetailWeixinFujian(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateWXFujian(std::string, wchat_account_info &) {}
    // Fits the picture grid to the width.
    void resize(int) {}
    void clearData() {}
};

#endif
