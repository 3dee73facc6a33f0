#ifndef LOOMFIX_CHATAPPS_CHAT_RECORDS_H
#define LOOMFIX_CHATAPPS_CHAT_RECORDS_H

#include <cstdint>
#include <string>

// Records of the chat-app readers that the backup accessors copy by value.

// A WeChat account.
struct wchat_account_info {
    std::string usrName;
    std::string nickName;
    std::string mobilePhone;
    std::string extraText;
    std::string headImgUrl;
};

// One WeChat contact or chat row.
struct WchatDataItem {
};

// One message of a WeChat chat.
struct wc_msg_detail {
};

// A QQ account.
struct mqq_account_detail {
    std::string uin;
    std::string nickname;
};

// One QQ friend, group or discussion group of an account's lists.
struct mqq_detail {
    int64_t id = 0;        // the friend's number, the group code or the discussion group's number
    std::string name;      // friend: portrait nickname; group: its name; discussion group: "A,B,"
    std::string info;
    std::string last_time; // newest message, "%Y-%m-%d %H:%M:%S" in UTC+8; empty when unknown
    int32_t count = 0;     // live plus deleted messages; a discussion group's MsgSeq
    int32_t delete_count = 0;
};

// One QQ message, live or carved from the deleted-message index.
struct mqq_msg_detail {
    std::string senderUinText; // one-to-one only: the friend when flag is 1, the account otherwise
    int64_t senderUin = 0;     // group only
    double time = 0;           // live one-to-one only, seconds since 1970
    int64_t msgTime = 0;       // group and deleted messages, seconds since 1970
    int32_t msgType = 0;
    int32_t flag = 0;          // 1: the other side sent it, 0: the account's owner
    std::string nickName;
    std::string remarkName;
    std::string content;
    std::string picUrl;        // live: JSON array of {"md5": ...}; rendered copies: the picture link
    bool deleted = false;
};

#endif
