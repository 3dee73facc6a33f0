#ifndef LOOMFIX_SW_DAMAGEDCHATS_H
#define LOOMFIX_SW_DAMAGEDCHATS_H

#include "ChatMessage.h"
#include "ChatTables.h"
#include "carve/SeekProgressIndicator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

// A live row of a chat that its table's read did not give.
struct UnreadRow {
    int chat; // an index into the chat tables
    ChatMessage message;
};

// The chat tables whose live read SQLite could not give whole: it failed,
// or gave rows out of rowid order, the mark of a damaged page that may hide
// rows. The carver reads the cells of their b-trees as live rows, those
// past the damage too.
class DamagedChats {
public:
    // chat: an index into the chat tables, each added once; keys: the
    // rowKeyOf of the rows its read gave.
    void add(int chat, const std::vector<uint64_t> &keys);
    bool empty() const { return chats_.empty(); }

    // The live rows the carver reads on the pages of the damaged chats that
    // their reads did not give, each once, in page order. owners: the chat
    // of each page by page number; the indicator may be null.
    std::vector<UnreadRow> carveUnread(const std::string &path, const std::vector<ChatTable> &tables,
                                       const std::vector<int> &owners, unsigned threads,
                                       quelt::sqlite::SeekProgressIndicator *indicator) const;

private:
    bool isDamaged(int chat) const;

    std::vector<int> chats_; // ascending
    std::vector<uint64_t> keys_;
};

} // namespace sw

#endif
