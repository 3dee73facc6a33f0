#ifndef LOOMFIX_CHATAPPS_DATA_FILTER_H
#define LOOMFIX_CHATAPPS_DATA_FILTER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chat_records.h"
#include "reader_database.h"

// SQL readers of the chat apps' databases; each returns an Incident code and
// adds to its container only after its query succeeded.
class data_filter {
public:
    // Every WC_Friend row with an integer id and a nickname, by rcFriendId.
    static int64_t get_wchat_allfriends(std::string dbPath, std::map<int, wc_friend_detail> &friends);
    // Every WC_LostFriendChat row with a page number, in the text order of created.
    static int64_t get_wchat_lostfriendmsgs(std::string dbPath, std::vector<wc_lost_friend_msg> &msgs);
    // The messages of one contact, oldest first; liveOnly leaves out the recovered ones.
    static int64_t get_wchat_friend_records(std::string dbPath, int contactId, std::vector<wc_msg_detail> &records,
                                            bool liveOnly);
    // True when the database opens and holds the four tables of a finished
    // WeChat recovery.
    static bool has_wchat_tables(std::string dbPath);

    // Unix seconds as the seconds of UTC+8 wall-clock time counted as UTC;
    // the largest time stays the largest.
    static int64_t utc8_seconds(int64_t unixSeconds);

    // QQ conversations of one account: the live messages of QQ.db and the
    // deleted ones still in FTSMSG.db's index, appended to records; each
    // database (its path) read with its log at walPath (empty: none). Each
    // returns 0 when the query ran, else the failed Incident's code.
    static int get_mqq_friend_records(std::string path, long long uin, long long friendId,
                                      std::vector<mqq_msg_detail> &records, const std::string &walPath = "");
    static int get_mqq_group_records(std::string path, long long uin, long long groupId,
                                     std::vector<mqq_msg_detail> &records, const std::string &walPath = "");
    static int get_mqq_friend_delete_records(std::string path, long long uin, long long friendId,
                                             std::vector<mqq_msg_detail> &records, const std::string &walPath = "");
    static int get_mqq_group_delete_records(std::string path, long long uin, long long groupId,
                                            std::vector<mqq_msg_detail> &records, const std::string &walPath = "");
};

#endif
