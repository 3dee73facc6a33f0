#ifndef LOOMFIX_SW_RESULTDATABASE_H
#define LOOMFIX_SW_RESULTDATABASE_H

#include "ChatMessage.h"
#include "ChatRowSource.h"
#include "ContactBook.h"
#include "Sqlite.h"

#include <string>
#include <vector>

namespace sw {

// A contact as the result database lists it, with its chat figures.
struct FriendRow {
    long long rcFriendId = 0;
    Contact contact;
    long long obtainWay = 1;        // 1 from a contact table, 2 deduced from a chat table
    long long wcFriend = 0;         // 1 when a contact table lists it
    long long deduceFriendType = 0; // see FriendKind
    long long lastChatTime = 0;
    long long chatNum = 0;
    long long rcChatNum = 0;
};

enum FriendKind { KIND_UNKNOWN = 0, KIND_FRIEND = 1, KIND_CHAT_ROOM = 2, KIND_OFFICIAL = 3 };

// The recovery's result database, target.sqlite.db: the tables WC_Friend,
// WC_ChatRoom (one row per chat, naming its contact), WC_Chat and
// WC_LostFriendChat, written in one transaction.
class ResultDatabase {
public:
    // Replaces a file left at path. False when it cannot be created.
    bool create(const std::string &path);

    void addFriend(const FriendRow &row);
    void addChatRoom(long long rcChatId, long long rcFriendId, long long deduceType);
    // Stores the rows in order, with one statement. The chat rows are
    // numbered 1, 2, ... in the order added.
    void addChats(const ChatRow *rows, size_t count);
    // Removes the chat rows of these numbers.
    void removeChats(const std::vector<long long> &numbers);
    // A message of no chat it can tell, found on the page, live or carved.
    void addLostChat(long long rcChatId, unsigned pageNumber, const ChatMessage &message,
                     const std::string &taggedUserName, ObtainWay way);
    // Commits, indexes the chats and closes; false when any write failed.
    bool finish();
    // Closes without committing and removes the file: no result at all.
    void discard();

private:
    bool run(sqlite3_stmt *statement);
    void closeStatements();

    std::string path_;

    // Declared before the connection, which refers to it until closed.
    ChatRowSource chatRows_;
    Database db_;
    Statement friend_;
    Statement chatRoom_;
    Statement chat_;
    Statement lost_;
    Statement removeChat_;
    bool failed_ = false;
};

// The time of the lost-message list: Unix seconds shown as UTC+8,
// "%Y-%m-%d %H:%M:%S"; "" when the time cannot be shown.
std::string createdText(long long createTime);

} // namespace sw

#endif
