#ifndef LOOMFIX_CHATAPPS_MQQ_ACCOUNT_H
#define LOOMFIX_CHATAPPS_MQQ_ACCOUNT_H

#include <map>
#include <string>

#include "chat_records.h"

namespace commom {
namespace details {

// One QQ account of a backup.
class mqq_account {
public:
    void list_all_friends(std::map<long long, mqq_detail> &items);
    void list_all_groups(std::map<long long, mqq_detail> &items);
    void list_all_discussgrps(std::map<long long, mqq_detail> &items);
    void get_all_headimg(std::string folder);
};

} // namespace details
} // namespace commom

#endif
