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
// be read at all is a failure.
class WeChatRecovery {
public:
    enum class Outcome { DONE, INPUT_UNREADABLE, NOT_WRITTEN };

    explicit WeChatRecovery(const SwOptions &options);

    // The progress file ends at 100 unless the message database cannot be
    // read; then nothing is written.
    Outcome run();
    // Why the run failed, in a line for the user.
    const std::string &failure() const { return failure_; }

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
    std::string failure_;
};

} // namespace sw

#endif
