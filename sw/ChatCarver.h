#ifndef LOOMFIX_SW_CHATCARVER_H
#define LOOMFIX_SW_CHATCARVER_H

#include "ChatMessage.h"
#include "IdentitySet.h"
#include "carve/Database.h"
#include "carve/PageMap.h"
#include "carve/Record.h"
#include "carve/RecordFilter.h"
#include "carve/SeekEventHandler.h"
#include "carve/SeekProgressIndicator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace sw {

// A carved chat row and the page it was found on.
struct CarvedMessage {
    unsigned pageNumber = 0;
    // Whether a cell of its page's own header held it: a row of the page's
    // chat, where the page's free space may keep rows of chats it held
    // before.
    bool atCell = false;
    ChatMessage message;
};

// The live rows, to tell the carved copies of them apart. A copy is the
// same message: its time, type, direction and the start of its text are
// the live row's (its near identity), and so is its server id, which the
// server gives one message (a local id that differs is a damaged one). A
// copy written before the server gave the message its id has none; its
// local id, where the carved record kept it, is the live row's. A record
// of both ids and the text of a live row is that row, whatever other value
// its damaged header reads otherwise. A text sent
// to several chats at once is a message of its own in each, with ids of
// its own.
class LiveIdentities {
public:
    void add(const ChatMessage &message);
    // Makes the rows added since the last seal known to isCopy: call it
    // once the rows are added, and again after adding more.
    void seal();
    // A row added that was no live row after all: the cell of this local id
    // on that page, which SQLite read through a stray pointer.
    void forget(unsigned pageNumber, long long localId);
    // nearIdentity: nearIdentityOf(carved.message).
    bool isCopy(const CarvedMessage &carved, uint64_t nearIdentity) const;
    // Lets a later isCopy of this row find it in the cache.
    void prefetch(const ChatMessage &carved, uint64_t nearIdentity) const;

private:
    bool contains(uint64_t key) const;

    // The keys of the rows added since the last seal, then their sets.
    std::vector<uint64_t> keys_;
    std::vector<IdentitySet> sets_;
    std::unordered_set<uint64_t> forgotten_;
};

// The chat row a carved record holds when every value is plausible: a time
// between WeChat's first year and 2100, a whole UTF-8 text, a positive type,
// a direction of 0 or 1 and small status codes.
bool translateCarved(const quelt::sqlite::Record &record, ChatMessage &message);

// Which carved records of the chat tables are wanted: the deleted ones, or
// those the carver reads as live cells. The live ones, most of what the
// carver meets, are the rows the tables' reads give, but where a read is
// damaged.
enum class CarvedRows { DELETED, LIVE };

// Which records a carving wants: the wanted rows, and besides, where
// livePages is given, the live ones of the pages it marks (by page number,
// non-zero for a page whose live rows are kept).
class ChatRecordWants {
public:
    ChatRecordWants(CarvedRows wanted, const std::vector<uint8_t> *livePages) : wanted_(wanted), livePages_(livePages)
    {
    }
    bool wanted(const quelt::sqlite::Record &record) const
    {
        return record.isLive() == (wanted_ == CarvedRows::LIVE) || keptLive(record);
    }
    // Whether the record is a live one of a marked page, kept besides.
    bool keptLive(const quelt::sqlite::Record &record) const;

private:
    CarvedRows wanted_;
    const std::vector<uint8_t> *livePages_;
};

// Passes on the records a carving wants; the handler translates them.
class ChatRecordFilter : public quelt::sqlite::RecordFilter {
public:
    explicit ChatRecordFilter(ChatRecordWants wants) : wants_(wants) {}
    bool check(const std::shared_ptr<quelt::sqlite::Record> &record) const override;

private:
    ChatRecordWants wants_;
};

// Keeps, for one carving thread, the wanted chat rows it carves (found),
// and the live rows of the marked pages (foundLive), those that
// translateCarved accepts.
class ChatSeekHandler : public quelt::sqlite::SeekEventHandler {
public:
    explicit ChatSeekHandler(ChatRecordWants wants) : wants_(wants) {}
    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;

    std::vector<CarvedMessage> found;
    std::vector<CarvedMessage> foundLive;

private:
    ChatRecordWants wants_;
};

// Positions in carved of each message once per place (places[i] is the
// place of carved[i]: a chat, or none). A deleted row can lie in the pages
// more than once, and a copy whose last bytes a later cell overwrote differs
// from it: of the forms of one message, the one found most often is kept,
// at its first position.
std::vector<size_t> keepOncePerPlace(const std::vector<CarvedMessage> &carved, const std::vector<int> &places);

// The carved messages with their identities, sorted so that each message
// (place and near identity) is one run and each of its forms (identity) a
// run within it, in carved order. The sort needs no live row: it is done
// while they are read, and the copies of live rows left out afterwards.
class CarvedForms {
public:
    CarvedForms(const std::vector<CarvedMessage> &carved, const std::vector<int> &places);

    // keepOncePerPlace of the carved messages that are no copy of a live row.
    std::vector<size_t> keepOncePerPlace(const LiveIdentities &live, const std::vector<CarvedMessage> &carved) const;
    uint64_t nearIdentity(size_t position) const { return nearIdentities_[position]; }

private:
    struct Form {
        int place;
        uint64_t nearIdentity;
        uint64_t identity;
        size_t index;
        bool operator<(const Form &other) const;
    };

    // The end of the run of forms from first on with the same message,
    // or, with sameForm, the same form of it.
    size_t runEnd(const std::vector<Form> &forms, size_t first, bool sameForm) const;

    std::vector<Form> sorted_;
    std::vector<uint64_t> nearIdentities_;
};

// The schema chat tables are carved by: createSql (one damaged byte that
// SQLite refused mended) when it declares every column a chat row needs in
// the affinity WeChat gives it, else the chat table as WeChat creates it.
std::string carvingSchema(const std::string &createSql);

// Carves the wanted chat rows of the database (open, with the log beside it
// where there is one; carvings of one database share its image), with the
// schema, from the pages of the chat tables (all of one shape) and from free
// pages. Rows come in page order; deleted ones with copies of live rows among
// them: it needs no live row, so it may run while they are read. walk, where
// given, receives what the walk of the file's b-trees that guides the carving
// tells: the chat of each page by page number (see chatOfPage), each tree
// walked on its own so that a damaged one costs only the pages it no longer
// reaches, and those given back by the divider keys around the pointers
// that lost them; the damaged tables; what SQLite's read of each chat table
// gives where it strays from its own pages; the pages whose chat the file
// does not tell. onlyTables, where given, limits the carving to the pages
// of these chat tables and those whose chat the file does not tell.
// keptLive, where given with a walk, keeps besides the live rows of the
// pages it chooses once the walk is told, before any page is scanned. False
// when the database is not open or cannot be read.
struct KeptLiveRows {
    // By page number, non-zero for a page whose live rows are kept.
    std::function<std::vector<uint8_t>(const quelt::sqlite::PageMap::TableWalk &)> choose;
    std::vector<CarvedMessage> rows; // in page order
};
bool carveChatMessages(quelt::sqlite::Database &database, const std::string &createSql,
                       const std::vector<std::string> &chatTables, unsigned threads,
                       quelt::sqlite::SeekProgressIndicator *indicator, CarvedRows wanted,
                       std::vector<CarvedMessage> &carved, quelt::sqlite::PageMap::TableWalk *walk = nullptr,
                       const std::vector<std::string> *onlyTables = nullptr, KeptLiveRows *keptLive = nullptr);

} // namespace sw

#endif
