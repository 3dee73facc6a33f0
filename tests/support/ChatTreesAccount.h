#ifndef LOOMFIX_TESTS_CHATTREESACCOUNT_H
#define LOOMFIX_TESTS_CHATTREESACCOUNT_H

#include <map>
#include <string>
#include <vector>

namespace swtest {

// An MM.sqlite whose chat tables are filled in turn, so that their pages
// interleave, each numbering its messages from 1 as WeChat does: three
// chats of several leaves under an interior root, whose messages differ in
// length from chat to chat, and a chat of one leaf. Beside them a table of
// another shape, a chat table that was dropped (its pages on the freelist,
// rows and all), a message long enough for an overflow chain, deleted
// messages in every chat, and one text sent to three chats in the same
// second and deleted in one of them. Page size 4096.
class ChatTreesAccount {
public:
    static const int CHATS = 4;
    // The chats whose root is an interior page.
    static const int TREES = 3;
    static const char *const OTHER_TABLE;

    // Writes the file at path.
    explicit ChatTreesAccount(const std::string &path);

    const std::string &path() const { return path_; }
    const std::vector<std::string> &tables() const { return tables_; }

    // Per chat, what a result database shows of it, one line each, then the
    // lost messages: live and deleted messages of the chat, and the rows
    // that do not belong where they are shown (rows of another chat, rows
    // that are no chat's message, a row shown twice, a live row shown as
    // deleted and a deleted one as live).
    std::vector<std::string> tally(const std::string &resultDb) const;
    // The tally of a sound recovery: every live message live in its own
    // chat, every deleted one recovered there, the dropped chat's rows lost.
    std::vector<std::string> truth() const;
    // What a result database shows against where every row lives, one line
    // a fault: a row shown in a chat not its own, a row that is no chat's
    // message shown in a chat, a row shown twice in its chat, a live row
    // shown as deleted or the other way round, and a row shown neither in
    // its chat nor among the lost messages. Rows whose chat the file does
    // not tell are lost messages.
    std::vector<std::string> misplaced(const std::string &resultDb) const;

    // -- Where to damage the file: byte offsets and page numbers of the
    // undamaged file.
    enum Child { FIRST, MIDDLE, RIGHT_MOST };
    // The offset of a child pointer of a chat's root.
    size_t childPointerAt(int chat, Child child) const;
    // The offsets of every child pointer of the roots of the chats whose
    // root is an interior page.
    std::vector<size_t> childPointers() const;
    unsigned rootOf(int chat) const;
    // A chat's leaves in key order.
    const std::vector<unsigned> &leavesOf(int chat) const;
    unsigned otherTableLeaf() const { return otherLeaf_; }
    unsigned freelistTrunk() const { return trunk_; }
    unsigned freeLeaf() const { return freeLeaf_; }
    unsigned overflowPage() const { return overflow_; }
    unsigned pageSize() const;

private:
    struct Row {
        int chat;
        long long rowid;
    };
    // Which chat and row a message's text names, or false for a text that is
    // no chat's message (dropped, another table's).
    bool rowOf(const std::string &text, int shownIn, Row &row) const;
    // A row of a result database: the chat it is shown in (-1 among the
    // lost messages), and the row its text names, when it names one.
    struct Shown {
        int chat;
        bool known;
        Row row;
        bool live;
    };
    std::vector<Shown> shownRows(const std::string &resultDb) const;
    void readGeometry();

    std::string path_;
    std::vector<std::string> tables_;
    // By chat: rowid to whether the row is live.
    std::vector<std::map<long long, bool>> rows_;
    // By chat: the rowid of the text sent to several chats, or 0.
    std::vector<long long> massRowid_;
    long long droppedRows_ = 0;
    std::vector<unsigned> roots_;
    std::vector<std::vector<unsigned>> leaves_;
    unsigned otherLeaf_ = 0;
    unsigned trunk_ = 0;
    unsigned freeLeaf_ = 0;
    unsigned overflow_ = 0;
};

} // namespace swtest

#endif
