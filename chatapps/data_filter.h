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

    // QQ conversations of one account: the live messages of QQ.db and the
    // deleted ones still in FTSMSG.db's index, appended to records. Each
    // returns 0 when the query ran, else the failed Incident's code.
    static int get_mqq_friend_records(std::string dbPath, long long uin, long long friendId,
                                      std::vector<mqq_msg_detail> &records);
    static int get_mqq_group_records(std::string dbPath, long long uin, long long groupId,
                                     std::vector<mqq_msg_detail> &records);
    static int get_mqq_friend_delete_records(std::string ftsPath, long long uin, long long friendId,
                                             std::vector<mqq_msg_detail> &records);
    static int get_mqq_group_delete_records(std::string ftsPath, long long uin, long long groupId,
                                            std::vector<mqq_msg_detail> &records);
};

#endif
