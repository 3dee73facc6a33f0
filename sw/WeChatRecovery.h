#ifndef LOOMFIX_SW_WECHATRECOVERY_H
#define LOOMFIX_SW_WECHATRECOVERY_H

#include "ChatCarver.h"
#include "ChatTables.h"
#include "ContactBook.h"
#include "ChatReads.h"
#include "ProgressFile.h"
#include "ResultDatabase.h"
#include "SwOptions.h"

#include <map>
#include <string>
#include <vector>

namespace sw {

class ChatInserter;

// Restores one WeChat account from the copies of its databases: contacts
// from the Friend tables, live messages from the chat tables of MM.sqlite,
// deleted messages carved from its pages and placed in the chat whose table
// owns the page, or kept as lost messages with their page number. Inputs of
// an unknown shape give fewer (or no) rows. A row that a damaged page names
// under several pointers is one message. A chat table whose read fails
// partway, or strays from its own pages (a child pointer that names a page
// of another table, a free page or a page whose header was damaged), keeps
// the rows read from its own pages and gains the live rows the carver
// reads there; the rows of a page whose chat the file does not tell are
// lost messages. A message database that cannot be read at all, or whose
// chat tables give no message, live or carved, because every one fails to
// read, is a failure.
class WeChatRecovery {
public:
    enum class Outcome { DONE, INPUT_UNREADABLE, NOT_WRITTEN };

    explicit WeChatRecovery(const SwOptions &options);

    // The progress file ends at 100 when the run is done. A run that fails
    // leaves neither a progress file nor a result database.
    Outcome run();
    // Why the run failed, in a line for the user.
    const std::string &failure() const { return failure_; }
    // What a finished run could not read (chat tables not read, or read only
    // up to a failure), in a line for the user; empty when it read
    // everything.
    const std::string &warning() const { return warning_; }

private:
    // A chat table's conversation in the result, and the figures of its
    // messages there.
    struct Chat {
        ChatTable table;
        size_t friendIndex = 0;
        bool chatRoom = false;
        long long rows = 0;
        long long carvedRows = 0;
        long long lastTime = 0;
    };

    void readContacts(sqlite3 *mm);
    void assignChats(const std::vector<ChatTable> &tables);
    void copyLiveMessages(sqlite3 *mm);
    void copyLiveMessages(sqlite3 *mm, int chat, ChatInserter &inserter);
    // Completes the row that the inserter's next() holds the message of, a
    // message of the chat (an index into chats_), counts it and adds it.
    void addRow(ChatInserter &inserter, int chat, ObtainWay way);
    // Counts a chat table that could not be read to its end, having given
    // rowsGiven rows, with the connection's reason when it is the first.
    void unreadChat(const std::string &reason, size_t rowsGiven);
    // Whether SQLite reads a chat table's declaration, past a damaged byte,
    // in another layout of columns than the phone wrote its rows in; told
    // once for each column list.
    bool declarationDeparts(const std::string &createSql);
    // Whether every chat table failed to read and nothing was carved: the
    // contacts alone would pass for an account without chats.
    bool nothingRead() const;
    std::string readFailures() const;
    // The damaged tables: those the walk of the b-trees found damaged, of
    // any name, with pages it cannot tell or that the freelist lists, and
    // the chat tables whose reads were.
    void nameDamagedTables(const quelt::sqlite::PageMap::TableWalk &walk, const std::vector<int> &damagedChats);
    // Says how a damaged chat's read departs from SQLite's.
    void noteDepartures(const ChatReads::KeptRows &kept);
    std::string warningText() const;
    void recoverMessages(InputDatabase mm);
    // Carves the chat tables' pages (all, or onlyTables') as
    // carveChatMessages does, of pages_, which it leaves closed.
    bool carveChats(CarvedRows wanted, quelt::sqlite::SeekProgressIndicator &indicator,
                    std::vector<CarvedMessage> &carved, quelt::sqlite::PageMap::TableWalk *walk,
                    const std::vector<std::string> *onlyTables, KeptLiveRows *keptLive);
    // Gives the damaged chats the live rows their reads did not give, takes
    // from them the rows their reads gave from pages not their own, and
    // keeps the live rows of the pages whose chat the walk cannot tell as
    // lost messages. live: the live rows the carving kept of the pages of
    // the chats whose reads stray and of those pages.
    void repairDamagedChats(const std::vector<int> &damaged, const quelt::sqlite::PageMap::TableWalk &walk,
                            std::vector<CarvedMessage> &live);
    // Adds to live those of the damaged chats' pages whose reads the walk
    // finds whole: reads that failed on a damaged record.
    void carveLiveRowsOfSoundChats(const std::vector<int> &damaged, const quelt::sqlite::PageMap::TableWalk &walk,
                                   std::vector<CarvedMessage> &live);
    void placeCarved(const std::vector<CarvedMessage> &carved, const std::vector<int> &places,
                     const CarvedForms &forms);
    void count(int chat, const ChatMessage &message, ObtainWay way);
    // Adds the figures of each chat to those of its contact.
    void countChatsOfFriends();

    SwOptions options_;
    ProgressFile progress_;
    ResultDatabase result_;
    // MM.sqlite's pages, read with its log: the live reads and the first
    // carving share the image the log gives.
    quelt::sqlite::Database pages_;
    ContactBook book_;
    std::vector<FriendRow> friends_;
    std::vector<Chat> chats_;
    LiveIdentities live_;
    ChatReads reads_;
    // The rows added to the result's chat table so far.
    long long chatRows_ = 0;
    // By name, what is said of each damaged table besides its name.
    std::map<std::string, std::vector<std::string>> damagedTables_;
    long long lostCount_ = 0;
    // The pages whose chat the walk cannot tell.
    size_t undecidedPages_ = 0;
    // Chat tables of which no row could be read, those read only up to a
    // failure with the rows they gave, and the first reason.
    size_t unreadChats_ = 0;
    std::map<std::string, bool> departingColumns_;
    size_t partlyReadChats_ = 0;
    long long partlyReadRows_ = 0;
    std::string unreadReason_;
    // What SQLite refuses the message database for that its pages were read
    // past, or "".
    std::string refusal_;
    // By input database, what is said of its log where SQLite does not read
    // all of it; empty otherwise.
    std::map<std::string, std::string> logFailures_;
    std::string failure_;
    std::string warning_;
};

} // namespace sw

#endif
