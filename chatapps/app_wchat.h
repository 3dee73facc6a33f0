#ifndef LOOMFIX_CHATAPPS_APP_WCHAT_H
#define LOOMFIX_CHATAPPS_APP_WCHAT_H

#include <map>
#include <memory>
#include <string>

#include "app.h"
#include "chat_records.h"
#include "wchat_account.h"

namespace commom {
namespace details {

// Reader of the WeChat accounts of a backup.
class app_wchat : public app {
public:
    explicit app_wchat(std::string dir);
    ~app_wchat() override = default;
    void seek(std::string key) override;
    int step_count() override;

    std::map<std::string, wchat_account_info> list_wchat_accounts();
    std::string get_wchat_db_path(std::string key);
    std::shared_ptr<wchat_account> get_wchat_account_ptr(std::string key);
    bool get_wchat_friend_msg_html(std::string key, int contactId, std::string path, bool liveOnly,
                                   std::string mediaFolder, std::string mediaSubFolder, bool exportMode);
    bool wchat_get_lost_record_html(std::string key, int contactId, std::string path, bool flag);

    std::string backup_dir;
    std::map<std::string, std::shared_ptr<wchat_account>> accounts;
    std::map<std::string, std::string> photos;
    std::map<std::string, std::map<std::string, std::string>> attachments;
};

} // namespace details
} // namespace commom

#endif
