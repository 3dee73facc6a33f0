#ifndef LOOMFIX_CHATAPPS_CHAT_RECORDS_H
#define LOOMFIX_CHATAPPS_CHAT_RECORDS_H

#include <cstdint>
#include <string>

#include <QString>

// Records of the chat-app readers that the backup accessors copy by value.

// A WeChat account.
struct wchat_account_info {
    std::string usrName;
    std::string nickName;
    std::string mobilePhone;
    std::string extraText;
    std::string headImgUrl;
};

// One row of a WeChat contact list as the result browser shows it.
struct WchatDataItem {
    int id = 0;             // the contact's rcFriendId; -1 for the aggregated unknown contact
    QString name;
    QString time;           // last chat time, "%Y-%m-%d %H:%M:%S"
    QString count;          // message count, then the recovered count in parentheses when not 0
    QString headImgPath;    // set by the chat page
    int checkState = 0;     // 0 unticked, 2 ticked
    bool flag = false;      // only copied
    bool hasDeleted = false; // the contact has recovered messages
    QString pinyin;         // sort and search key
    QString sign;
    int msgCount = 0;
};

// One contact of a WeChat result database (table WC_Friend).
struct wc_friend_detail {
    int32_t rcFriendId = 0;
    int32_t deduceFriendType = 0;
    int64_t validFlag = 0;
    int32_t obtainWay = 0;
    int32_t wcFriend = 0;
    std::string usrName;
    std::string nickName;
    std::string mobilePhone;
    int32_t sex = 0;
    std::string fullPY;
    int64_t lastChatTime = 0;
    std::string lastChatTimeText; // lastChatTime in UTC+8; empty when not after 1970
    std::string conRemark;
    std::string headImgUrl;
    std::string headImgHDUrl;
    std::string country;
    std::string province;
    std::string city;
    std::string sign;
    int32_t chatNum = 0;
    int32_t rcChatNum = 0;
};

// One message of a WeChat chat (tables WC_Chat and WC_ChatRoom).
struct wc_msg_detail {
    int32_t rcFriendId = 0;
    int32_t rcChatId = 0;
    int8_t deduceType = 0;
    int64_t validFlag = 0;
    int8_t obtainWay = 0; // 1 live; anything else recovered
    int32_t mesLocalId = 0;
    int64_t createTime = 0; // seconds of UTC+8 wall-clock time counted as UTC
    std::string message;
    std::string taggedUserName;
    int32_t status = 0;
    int32_t imgStatus = 0;
    int32_t type = 0;
    int32_t des = 0; // 0 sent by the account owner; anything else received
};

// A recovered WeChat message that belongs to no known contact (table
// WC_LostFriendChat).
struct wc_lost_friend_msg {
    int32_t rcChatId = 0;
    int64_t validFlag = 0;
    int8_t obtainWay = 0;
    int32_t pageNumber = 0;
    std::string taggedUserName;
    std::string fromUserName;
    int32_t mesLocalId = 0;
    std::string created;
    std::string message;
    int32_t status = 0;
    int32_t imgStatus = 0;
    int32_t type = 0;
    int32_t des = 0;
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
