#ifndef LOOMFIX_CHATAPPS_APP_MQQ_H
#define LOOMFIX_CHATAPPS_APP_MQQ_H

#include <map>
#include <memory>
#include <string>

#include "app.h"
#include "chat_records.h"
#include "mqq_account.h"

class QString;
class QTextStream;

namespace commom {
namespace details {

// Reader of the QQ app's domain of a backup: its pictures, its accounts with
// their lists, and the chat pages of one conversation.
class app_mqq : public app {
public:
    explicit app_mqq(std::string dir);
    ~app_mqq() override = default;
    void seek(std::string key) override;
    int step_count() override;

    void get_all_photos();
    void get_all_mqqs();
    // Each database with its log.
    void get_mqq_impl(std::string relativePath, stored_database db, stored_database fts);

    std::map<std::string, mqq_account_detail> list_mqq_accounts();
    // The account's QQ.db and FTSMSG.db; empty paths for a number without
    // an account (or without an index). Beside each, the log SQLite keeps
    // (empty: none), which is read with it.
    std::string get_mqq_db_path(std::string uin);
    std::string get_mqq_fts_path(std::string uin);
    std::string get_mqq_db_log_path(std::string uin);
    std::string get_mqq_fts_log_path(std::string uin);
    std::shared_ptr<mqq_account> get_mqq_account_ptr(std::string uin);

    // Write one conversation as a whole HTML page at path; exportMode copies
    // its pictures beside the page instead of linking the backup's files.
    // False when the page file cannot be opened.
    bool mqq_get_friend_record_html(std::string uin, long long friendId, std::string path, bool exportMode);
    bool mqq_get_group_record_html(std::string uin, long long groupId, std::string path, bool exportMode);
    void mqq_friend_record_to_html(const mqq_msg_detail &record, QTextStream &page);
    void mqq_group_record_to_html(const mqq_msg_detail &record, QTextStream &page);
    // The fileID of the first file whose relative path holds md5; empty when none.
    std::string get_mqq_img_path(QString &md5);

    std::string dir;
    // Guarded by data_lock: photos, accounts (an account is listed once read).
    std::map<std::string, std::string> photos;
    std::map<std::string, std::shared_ptr<mqq_account>> accounts;

private:
    struct page_request;
    bool write_page(const page_request &request);
    // The renderers note in the request a picture that could not be copied.
    void render_records(page_request &request, std::vector<mqq_msg_detail> &records, QTextStream &page);
    void expand_picture(page_request &request, const mqq_msg_detail &record, QTextStream &page);
    std::string picture_link(page_request &request, const std::string &md5);
};

} // namespace details
} // namespace commom

#endif
