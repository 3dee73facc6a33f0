#ifndef LOOMFIX_SW_DAMAGEDCHATS_H
#define LOOMFIX_SW_DAMAGEDCHATS_H

#include "ChatMessage.h"
#include "ChatTables.h"
#include "RowsRead.h"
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
// rows, or of a child pointer gone astray into another table's b-tree. The
// carver reads the cells of their b-trees as live rows, those past the
// damage too, and tells which rows their reads gave from pages of another
// table.
class DamagedChats {
public:
    // chat: an index into the chat tables, each added once, in ascending
    // order; read: what its read gave, whose rows the result numbers from
    // firstRow on in the order read.
    void add(int chat, const RowsRead &read, long long firstRow);
    bool empty() const { return reads_.empty(); }
    // The damaged chats, ascending.
    std::vector<int> chats() const;

    // What a damaged chat's read gave once the rows of other tables are
    // left out: how many rows, and the latest time among them (0 for none).
    struct KeptRows {
        int chat;
        long long rows;
        long long lastTime;
    };
    struct Repair {
        // The live rows the carver reads on the pages of the damaged chats
        // that their reads did not give, each once, in page order.
        std::vector<UnreadRow> unread;
        // The result's numbers of the rows a damaged chat's read gave that
        // lie on no page of its own but another table holds: a row that
        // another chat's read gave too, or that the carver reads on a page
        // of another damaged chat. A row found nowhere else stays.
        std::vector<long long> strays;
        std::vector<KeptRows> kept; // for each damaged chat, ascending
    };
    // owners: the chat of each page by page number; readKeys: the keys
    // (rowKeyOf) of every row that every chat's read gave, sorted; the
    // indicator may be null.
    Repair repair(const std::string &path, const std::vector<ChatTable> &tables, const std::vector<int> &owners,
                  const std::vector<uint64_t> &readKeys, unsigned threads,
                  quelt::sqlite::SeekProgressIndicator *indicator) const;

private:
    struct Read {
        int chat;
        long long firstRow;
        std::vector<uint64_t> keys; // in the order read
        std::vector<long long> times;
    };

    bool isDamaged(int chat) const;

    std::vector<Read> reads_; // by ascending chat
};

} // namespace sw

#endif
