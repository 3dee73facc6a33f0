#ifndef LOOMFIX_RESULTS_DBPAGEDETAILWEIXINFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEDETAILWEIXINFUJIAN_H

#include <map>
#include <string>

#include "GridPage.h"
#include "chat_records.h"

class QLabel;
class ResultSource;

// Category page 16: the attachments of one WeChat account (voice messages,
// videos and video thumbnails), fetched from the current backup when the
// account is opened. A title bar names the account and leads back to the
// account chooser; an account without attachments shows a notice in place
// of the paging bar.
class DBPageDetailWeixinFujian : public ModelGridPage<WchatAttachModel, WchatAttachItemDelegate> {
    Q_OBJECT
public:
    static constexpr int NOTICE_WIDTH = 300;
    static constexpr int NOTICE_HEIGHT = 240;
    static constexpr int NOTICE_TOP = 140;

    explicit DBPageDetailWeixinFujian(ResultSource &source, QWidget *parent = nullptr);

    // Shows the attachments of the account whose folder key is given; without
    // a registered current backup only the title changes.
    void updateWXFujian(std::string account, wchat_account_info &info);
    // Shows these attachments: relative path in the backup to local file.
    void showAttachments(const std::map<std::string, std::string> &attachments);
    void resize(int width) override;

    QLabel *titleLabel() const { return title; }
    QLabel *emptyNotice() const { return notice; }
    QWidget *bottomBar() const { return pagingBar; }

public slots:
    // Back to the account chooser.
    void switchUser();

signals:
    // Asks for the account chooser.
    void accountSwitchRequested();
    // There is something to export now, or nothing.
    void exportsAvailable(bool available);

protected:
    int itemCount() const override;

private:
    ResultSource &source;
    QLabel *title = nullptr;
    QLabel *notice = nullptr;
    QWidget *pagingBar = nullptr;
};

#endif
