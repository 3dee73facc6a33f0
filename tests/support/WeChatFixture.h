#ifndef LOOMFIX_TESTS_WECHATFIXTURE_H
#define LOOMFIX_TESTS_WECHATFIXTURE_H

#include <set>
#include <string>
#include <vector>

namespace swtest {

// One message of a fixture chat.
struct FixtureMessage {
    long long createTime;
    std::string text;
    int type;
    int des; // 0: sent by the owner
};

// The messages of one chat table as the fixture wrote them.
struct FixtureChat {
    std::string userName;
    std::vector<FixtureMessage> live;
    std::vector<FixtureMessage> deleted;
    // Deleted messages that spilled to overflow pages: freeing those pages
    // overwrites part of their text.
    std::vector<FixtureMessage> spilled;
};

// A WeChat account's database copies as sw finds them in its input folder:
// WCDB_Contact.sqlite (Friend: a friend, a chat room, an official account
// and a chat-room member), fts_message.db (one more user name) and
// MM.sqlite with four chat tables (the friend's, the chat room's, the
// indexed stranger's and one of a user name found nowhere), from which
// some rows were deleted, and a dropped fifth table whose rows are lost.
struct WeChatAccountFixture {
    static const char *const FRIEND;
    static const char *const ROOM;
    static const char *const OFFICIAL;
    static const char *const MEMBER;
    static const char *const STRANGER;
    static const char *const NOBODY;
    static const char *const DROPPED;

    explicit WeChatAccountFixture(const std::string &folder);

    std::vector<FixtureChat> chats; // FRIEND, ROOM, STRANGER, NOBODY
    std::vector<FixtureMessage> dropped;
};

// The chat table of a user name: "Chat_" and the MD5 of the name.
std::string chatTableOf(const std::string &userName);

// The Chat_ table as WeChat creates it.
std::string createChatTable(const std::string &name);

// A protocol-buffers message of length-delimited fields (number, bytes).
std::string protoMessage(const std::vector<std::pair<unsigned, std::string>> &fields);

} // namespace swtest

#endif
