#ifndef LOOMFIX_CHATAPPS_APP_WCHAT_H
#define LOOMFIX_CHATAPPS_APP_WCHAT_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app.h"
#include "chat_records.h"
#include "wchat_account.h"

namespace commom {
namespace details {

// Reader of the WeChat domain of a backup: finds the accounts among its files,
// runs each account's recovery during a scan and collects the WeChat pictures
// and attachments.
class app_wchat : public app {
public:
    explicit app_wchat(std::string dir);
    ~app_wchat() override = default;
    void seek(std::string key) override;
    // One step per account, one for the pictures, one for the attachments.
    int step_count() override;

    // Account discovery; fills accounts from the file map.
    void init_wchats();
    // Every account's identity by key; discovers the accounts when none is known.
    std::map<std::string, wchat_account_info> list_wchat_accounts();
    // The account's result database; empty for an unknown account.
    std::string get_wchat_db_path(std::string key);
    // Null for an unknown key; runs no discovery.
    std::shared_ptr<wchat_account> get_wchat_account_ptr(std::string key);
    void get_all_photos();
    void get_all_attachments();
    bool get_wchat_friend_msg_html(std::string key, int contactId, std::string path, bool liveOnly,
                                   std::string mediaFolder, std::string mediaSubFolder, bool exportMode);
    bool wchat_get_lost_record_html(std::string key, int contactId, std::string path, bool flag);

    std::string backup_dir;
    std::map<std::string, std::shared_ptr<wchat_account>> accounts;
    std::map<std::string, std::string> photos;
    std::map<std::string, std::map<std::string, std::string>> attachments;

private:
    // The accounts, discovered first when none is known. The user-interface
    // thread lists accounts while the scan thread may start discovering them.
    std::map<std::string, std::shared_ptr<wchat_account>> known_accounts();
    // One account from its group of files; null when it has no main database
    // or no readable settings archive.
    std::shared_ptr<wchat_account> make_account(const std::string &key,
                                                const std::vector<std::pair<std::string, std::string>> &files,
                                                const std::vector<std::pair<std::string, std::string>> &cacheFiles);

    std::mutex accounts_lock;
};

} // namespace details
} // namespace commom

#endif
