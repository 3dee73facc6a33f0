#ifndef LOOMFIX_RESULTS_DETAIL_HEAD_TITLE_H
#define LOOMFIX_RESULTS_DETAIL_HEAD_TITLE_H

#include <QWidget>
#include <memory>

#include "QQModel.h"
#include "chat_records.h"

class Ui_detail_head_title;

// The strip above a chat page's conversation: the picture, the name and one
// more line of the friend, group or contact whose chat is shown. Both lines
// show backup text as plain text.
class detail_head_title : public QWidget {
    Q_OBJECT
public:
    explicit detail_head_title(QWidget *parent = nullptr);
    ~detail_head_title() override;

    void resizeWidth(int w);
    void setLabelText(QString text);
    // A QQ friend (isFriend) or group of the account.
    void updateInfo(const mqq_account_detail &account, const QQModelItem *row, bool isFriend);
    // A WeChat contact or chat of the account.
    void updateWXInfo(const wchat_account_info &account, const WchatDataItem *row);

    const std::unique_ptr<Ui_detail_head_title> ui;
};

#endif
