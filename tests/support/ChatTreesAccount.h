#ifndef LOOMFIX_TESTS_CHATTREESACCOUNT_H
#define LOOMFIX_TESTS_CHATTREESACCOUNT_H

#include "WalFixture.h"

struct sqlite3;

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {
class SqliteFixture;
}

namespace swtest {

// An MM.sqlite whose chat tables are filled in turn, so that their pages
// interleave, each numbering its messages from 1 as WeChat does: three
// chats of several leaves under an interior root, whose messages differ in
// length from chat to chat, and a chat of one leaf. Beside them a table of
// another shape, a chat table that was dropped (its pages on the freelist,
// rows and all), a message long enough for an overflow chain and deleted
// messages in every chat. Each message's text names its chat and row.
class ChatTreesAccount {
public:
    static const int CHATS = 4;
    // The chats whose root is an interior page.
    static const int TREES = 3;
    static const char *const OTHER_TABLE;

    // The sizes of the file.
    struct Layout {
        unsigned pageSize;
        // By chat: its messages and the length of their texts.
        long long rows[CHATS];
        size_t textBytes[CHATS];
        // The last messages of the chats with interior roots, none deleted.
        long long undeletedTail;
        // The message of the second chat that spills to overflow pages.
        long long overflowRow;
        size_t overflowBytes;
        long long droppedRows;
        long long otherRows;
        // Whether one text goes to each chat with an interior root in the
        // same second, deleted in one of them.
        bool massText;
        // Whether each chat's messages are spread over the rounds of the
        // filling, else written in the first rounds.
        bool spread;
        // The bytes kept at the end of every page (see SqliteFixture).
        unsigned reservedBytes = 0;
    };
    // Pages of 4096 bytes, chats of 240, 170, 140 and 12 messages, and the
    // text sent to three chats.
    static Layout wide();
    // Pages of 512 bytes: the first chat's tree has three levels (its root
    // names interior pages), the next two have a handful of leaves each.
    static Layout deep();

    // Writes the file at path, then as many rounds of the histories'
    // commits (below; no log), keeping what the file held after each commit
    // but the last.
    explicit ChatTreesAccount(const std::string &path, const Layout &layout = wide(), long long rounds = 0);
    // Writes the account logged, as the MM.sqlite of folder and its log in
    // the shape given (see testsupport::writeLogged): checkpointed, the
    // file above and beside it a chat whose table the log drops (its rows
    // among the dropped chat's); then the log's last three commits, that
    // table dropped, the messages of the chats with interior roots deleted
    // but every third, those of the undeleted tail, the overflowing one and
    // the text sent to several chats, and ten messages added to the second
    // chat and ten to the small one. The live rows are those after every
    // commit. Its geometry (below) is not read.
    ChatTreesAccount(const std::string &folder, const Layout &layout, testsupport::LogShape shape);
    // The histories a phone's log holds: after the checkpointed part, rounds
    // of commits, each deleting messages of every chat and adding messages
    // to two of them, and between them what each history names.
    enum class History {
        // Rounds, a restart, and a round: the earlier generation's frames
        // left past the newer ones.
        RESTARTED,
        // Four restarts in a row, each generation shorter than the one
        // before.
        FOUR_CHECKPOINTS,
        // Rounds, then a VACUUM as the log's last commit.
        VACUUM,
        // A chat table dropped and its pages taken by the rounds after it,
        // and a chat created only in the log.
        DROPPED_AND_CREATED
    };
    ChatTreesAccount(const std::string &folder, const Layout &layout, History history);
    // The versions that a page of the file had after the commits before
    // the last, each once, but the one it has now: what a torn write of the
    // page leaves.
    std::vector<std::string> earlierVersionsOf(unsigned page) const;

    const std::string &path() const { return path_; }
    // Of a logged account, its file, log and checkpointed twin; empty
    // paths otherwise.
    const testsupport::LoggedDatabase &logged() const { return logged_; }
    const std::vector<std::string> &tables() const { return tables_; }
    // By chat: rowid to whether the row is live.
    const std::map<long long, bool> &rowsOf(int chat) const { return rows_[static_cast<size_t>(chat)]; }

    struct Row {
        int chat;
        long long rowid;

        bool operator<(const Row &other) const
        {
            return chat != other.chat ? chat < other.chat : rowid < other.rowid;
        }
    };
    // Which chat and row a message's text names, or false for a text that is
    // no chat's message (dropped, another table's). shownIn: the chat it is
    // shown in (-1 for none), which tells the text sent to several chats.
    bool rowOf(const std::string &text, int shownIn, Row &row) const;
    // Whether a text is a message of the dropped chat.
    bool isDroppedRow(const std::string &text) const;
    // A row of a result database: the chat it is shown in (LOST among the
    // lost messages, OTHER_CHAT in a chat of none of the account's tables),
    // the row its text names, when it names one, and its text.
    static const int LOST = -1;
    static const int OTHER_CHAT = -2;
    struct Shown {
        int chat;
        bool known;
        Row row;
        bool live;
        std::string text;
    };
    std::vector<Shown> shownRows(const std::string &resultDb) const;

    // Per chat, what a result database shows of it, one line each, then the
    // lost messages: live and deleted messages of the chat, and the rows
    // that do not belong where they are shown (rows of another chat, rows
    // that are no chat's message, a row shown twice, a live row shown as
    // deleted and a deleted one as live).
    std::vector<std::string> tally(const std::string &resultDb) const;
    // The tally of a sound recovery: every live message live in its own
    // chat, every deleted one recovered there, the dropped chat's rows lost.
    std::vector<std::string> truth() const;

    // -- Where to damage the file: byte offsets and page numbers of the
    // undamaged file.
    enum Child { FIRST, MIDDLE, RIGHT_MOST };
    // The offset of a child pointer of a chat's root.
    size_t childPointerAt(int chat, Child child) const;
    unsigned rootOf(int chat) const;
    // A chat's leaves in key order.
    const std::vector<unsigned> &leavesOf(int chat) const;
    unsigned otherTableLeaf() const { return otherLeaf_; }
    unsigned freelistTrunk() const { return trunk_; }
    unsigned freeLeaf() const { return freeLeaf_; }
    unsigned overflowPage() const { return overflow_; }
    unsigned pageSize() const;

private:
    std::string messageText(int chat, long long row) const;
    // Writes every row in one transaction: logged, with the chat whose table
    // the log drops.
    void write(testsupport::SqliteFixture &db, bool logged);
    void writeLogCommits(testsupport::SqliteFixture &db);
    void writeHistory(sqlite3 *connection, History history);
    // Writes the logged account into folder: the checkpointed part, then
    // loggedPart into the log.
    void writeLogged(const std::string &folder, const std::function<void(sqlite3 *)> &loggedPart,
                     testsupport::LogShape shape);
    // One round of the histories: a commit that deletes messages of every
    // chat (the round chooses which) and adds messages to two chats.
    void logRound(testsupport::SqliteFixture &db, long long round);
    void fill(testsupport::SqliteFixture &db);
    void deleteRows(testsupport::SqliteFixture &db);
    void readGeometry();

    Layout layout_;
    std::string path_;
    testsupport::LoggedDatabase logged_;
    std::vector<std::string> tables_;
    // By chat: rowid to whether the row is live.
    std::vector<std::map<long long, bool>> rows_;
    // By chat: the rowid of the text sent to several chats, or 0.
    std::vector<long long> massRowid_;
    long long droppedRows_ = 0;
    // The file after each commit but the last, of an account written in rounds.
    std::vector<std::string> earlierFiles_;
    std::vector<unsigned> roots_;
    std::vector<std::vector<unsigned>> leaves_;
    unsigned otherLeaf_ = 0;
    unsigned trunk_ = 0;
    unsigned freeLeaf_ = 0;
    unsigned overflow_ = 0;
};

} // namespace swtest

#endif
