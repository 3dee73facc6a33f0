#ifndef LOOMFIX_CHATAPPS_DATA_FILTER_H
#define LOOMFIX_CHATAPPS_DATA_FILTER_H

#include <cstdint>
#include <string>
#include <vector>

#include "chat_records.h"

// SQL readers of the chat apps' databases; each returns an Incident code.
class data_filter {
public:
    static int64_t get_wchat_friend_records(std::string dbPath, int contactId, std::vector<wc_msg_detail> &records,
                                            bool liveOnly);
    static int64_t get_mqq_friend_records(std::string dbPath, long long uin, long long friendId,
                                          std::vector<mqq_msg_detail> &records);
    static int64_t get_mqq_group_records(std::string dbPath, long long uin, long long groupId,
                                         std::vector<mqq_msg_detail> &records);
};

#endif
