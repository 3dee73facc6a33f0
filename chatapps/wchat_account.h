#ifndef LOOMFIX_CHATAPPS_WCHAT_ACCOUNT_H
#define LOOMFIX_CHATAPPS_WCHAT_ACCOUNT_H

#include <string>
#include <vector>

#include "chat_records.h"

namespace commom {
namespace details {

// One WeChat account of a backup.
class wchat_account {
public:
    std::string get_target_db_path() const;
    void list_friends(std::vector<WchatDataItem> &items);
    void list_chatrooms(std::vector<WchatDataItem> &items);
    void list_ghs(std::vector<WchatDataItem> &items);
    void list_unknowns(std::vector<WchatDataItem> &items);
    void get_all_headimg(std::string folder);
};

} // namespace details
} // namespace commom

#endif
