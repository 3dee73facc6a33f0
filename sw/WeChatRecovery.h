#ifndef LOOMFIX_SW_WECHATRECOVERY_H
#define LOOMFIX_SW_WECHATRECOVERY_H

#include "ChatCarver.h"
#include "ChatTables.h"
#include "ContactBook.h"
#include "ProgressFile.h"
#include "ResultDatabase.h"
#include "SwOptions.h"

#include <string>
#include <vector>

namespace sw {

class ChatInserter;

// Restores one WeChat account from the copies of its databases: contacts
// from the Friend tables, live messages from the chat tables of MM.sqlite,
// deleted messages carved from its pages and placed in the chat whose table
// owns the page, or kept as lost messages with their page number. Inputs of
// an unknown shape give fewer (or no) rows; a message database that cannot
// be read at all, or whose every chat table fails to read, is a failure.
class WeChatRecovery {
public:
    enum class Outcome { DONE, INPUT_UNREADABLE, NOT_WRITTEN };

    explicit WeChatRecovery(const SwOptions &options);

    // The progress file ends at 100 unless the message database cannot be
    // opened; then nothing is written. No result database is left when the
    // run fails.
    Outcome run();
    // Why the run failed, in a line for the user.
    const std::string &failure() const { return failure_; }
    // What a finished run could not read (some chat tables), in a line for
    // the user; empty when it read everything.
    const std::string &warning() const { return warning_; }

private:
    // A chat table's conversation in the result.
    struct Chat {
        ChatTable table;
        size_t friendIndex = 0;
        bool chatRoom = false;
    };

    void readContacts(sqlite3 *mm);
    void assignChats(const std::vector<ChatTable> &tables);
    void copyLiveMessages(sqlite3 *mm);
    void copyLiveMessages(sqlite3 *mm, long long rcChatId, ChatInserter &inserter);
    // Counts a chat table that could not be read to its end, with the
    // connection's reason when it is the first.
    void unreadChat(sqlite3 *mm);
    void recoverMessages(Database mm);
    void placeCarved(const std::vector<CarvedMessage> &carved, const std::vector<int> &places,
                     const CarvedForms &forms);
    void count(size_t friendIndex, const ChatMessage &message, ObtainWay way);

    SwOptions options_;
    ProgressFile progress_;
    ResultDatabase result_;
    ContactBook book_;
    std::vector<FriendRow> friends_;
    std::vector<Chat> chats_;
    LiveIdentities live_;
    long long lostCount_ = 0;
    // Chat tables whose rows could not be read, and the first reason.
    size_t unreadChats_ = 0;
    std::string unreadReason_;
    std::string failure_;
    std::string warning_;
};

} // namespace sw

#endif
