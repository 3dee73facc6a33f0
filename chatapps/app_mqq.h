#ifndef LOOMFIX_CHATAPPS_APP_MQQ_H
#define LOOMFIX_CHATAPPS_APP_MQQ_H

#include <map>
#include <memory>
#include <string>

#include "app.h"
#include "chat_records.h"
#include "mqq_account.h"

namespace commom {
namespace details {

// Reader of the QQ accounts of a backup.
class app_mqq : public app {
public:
    explicit app_mqq(std::string dir);
    ~app_mqq() override = default;
    void seek(std::string key) override;
    int step_count() override;

    std::map<std::string, mqq_account_detail> list_mqq_accounts();
    std::string get_mqq_db_path(std::string uin);
    std::shared_ptr<mqq_account> get_mqq_account_ptr(std::string uin);
    bool mqq_get_friend_record_html(std::string uin, long long friendId, std::string path, bool exportMode);
    bool mqq_get_group_record_html(std::string uin, long long groupId, std::string path, bool exportMode);

    std::string dir;
    std::map<std::string, std::string> photos;
    std::map<std::string, std::shared_ptr<mqq_account>> accounts;
};

} // namespace details
} // namespace commom

#endif
