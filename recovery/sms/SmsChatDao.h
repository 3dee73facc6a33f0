#ifndef QUELT_SQLITE_ISMS_SMSCHATDAO_H
#define QUELT_SQLITE_ISMS_SMSCHATDAO_H

#include "common/Incident.h"

#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// A row of a phone's chat_message_join: the message of that ROWID belongs to
// the chat of that ROWID. Newer phones also keep the message's date there
// (0 where they do not).
struct ChatMessageLink {
    long long chatId = 0;
    long long messageId = 0;
    long long messageDate = 0;
};

// The chats of the SMS result database: ISMS_Chat (each chat and its display
// name), ISMS_ChatHandle (its members) and ISMS_ChatMessage (which message
// belongs to which chat, read live or carved). Called on the seeker's thread
// while no other writer uses the result database.
class SmsChatDao {
public:
    // Copies the live chats, their members and their messages, row by row;
    // a phone database without the chat tables gives none.
    static void copyLiveChats(void *sourceDb, void *targetDb, common::Incident &incident);
    // Stores carved chat_message_join rows in one transaction.
    static void insertCarvedChatMessages(void *targetDb, const std::vector<ChatMessageLink> &links,
                                         common::Incident &incident);
    // The phone's declaration of chat_message_join; "" when it has none.
    static std::string chatMessageJoinDdl(void *sourceDb, common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
