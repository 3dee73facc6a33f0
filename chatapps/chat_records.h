#ifndef LOOMFIX_CHATAPPS_CHAT_RECORDS_H
#define LOOMFIX_CHATAPPS_CHAT_RECORDS_H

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

// One QQ friend, group or discussion group.
struct mqq_detail {
};

// One QQ message.
struct mqq_msg_detail {
};

#endif
