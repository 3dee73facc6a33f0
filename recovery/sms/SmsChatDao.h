#ifndef QUELT_SQLITE_ISMS_SMSCHATDAO_H
#define QUELT_SQLITE_ISMS_SMSCHATDAO_H

#include "carve/PlacedRead.h"
#include "carve/Record.h"
#include "carve/SchemaRows.h"
#include "common/Incident.h"

#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// A row of a phone's chat table: the chat of that ROWID and its display
// name (older phones keep none).
struct ChatRow {
    long long chatId = 0;
    std::string displayName;
    bool named = false;
};

// A row of a phone's chat_handle_join: the handle of that ROWID is a member
// of the chat of that ROWID.
struct ChatMember {
    long long chatId = 0;
    long long handleId = 0;
};

// A row of a phone's chat_message_join: the message of that ROWID belongs to
// the chat of that ROWID. Newer phones also keep the message's date there
// (0 where they do not).
struct ChatMessageLink {
    long long chatId = 0;
    long long messageId = 0;
    long long messageDate = 0;
};

// The live rows of the phone's chat tables, each table's read placed on its
// own. The names are the tables'.
struct LiveChats {
    PlacedRows<ChatRow> chats{"chat"};
    PlacedRows<ChatMember> members{"chat_handle_join"};
    PlacedRows<ChatMessageLink> links{"chat_message_join"};
};

// The chats of the SMS result database: ISMS_Chat (each chat and its display
// name), ISMS_ChatHandle (its members) and ISMS_ChatMessage (which message
// belongs to which chat, read live or carved). Called on the seeker's thread
// while no other writer uses the result database.
class SmsChatDao {
public:
    // Whether SQLite reads the phone database's schema (it finds none
    // malformed).
    static bool schemaReadable(void *sourceDb);
    // Whether the phone database has the three chat tables: as SQLite reads
    // its schema, or as the raw schema rows give it where given (a schema
    // SQLite finds malformed, or that misses tables of the raw rows).
    static bool hasChatTables(void *sourceDb, const std::vector<SchemaRow> *rawSchema = nullptr);
    // Whether the raw schema rows hold a table that SQLite's read of the
    // schema misses: a damaged schema page that SQLite reads without a
    // failure, its rows lost. That table is then read from its pages.
    static bool missesTable(void *sourceDb, const std::vector<SchemaRow> &rawSchema, const std::string &table);
    // Whether SQLite's read of the schema declares the table.
    static bool declaresTable(void *sourceDb, const std::string &table);
    // Whether SQLite reads the table's declaration, past a damaged byte, in
    // another layout of columns than the phone wrote its rows in: its live
    // read is no read of the phone's rows.
    static bool declarationDeparts(void *sourceDb, const std::string &table);
    // The failure of a live read of such a table.
    static common::Incident departingDeclaration(const std::string &table);
    // Reads every row of each chat table with its rowid, as one pass of
    // SQLite's read of the table's own b-tree gives them (no index). A row
    // that holds no chat, member or link (a key of another class), or whose
    // rowid and values were read before, is not kept; of chats kept under
    // one rowid, one whose rowid the rows next to it and the chats the
    // members and links name tell takes that chat's id. A read that fails
    // once under way keeps the rows before the failure and is marked
    // failed, and so does one of a schema that SQLite finds malformed or
    // that misses the table (rawSchema given); the first failure is kept in
    // failure.
    static void readLiveChats(void *sourceDb, LiveChats &live, common::Incident &failure,
                              const std::vector<SchemaRow> *rawSchema = nullptr);
    // Adds to the members, once their read is mended, those that the index
    // of chat_handle_join's pairs holds and that they lack; returns how many
    // (index: the index's name).
    static size_t addIndexedMembers(void *sourceDb, PlacedRows<ChatMember> &members, std::string &index);
    // The rows carved from records of the tables (a live record's rowid is
    // its cell's).
    static ChatRow chatOf(const Record &record);
    static ChatMember memberOf(const Record &record);
    static ChatMessageLink linkOf(const Record &record);
    // The columns each of those reads, as the phone names them.
    static const std::vector<std::string> CHAT_COLUMNS;
    static const std::vector<std::string> MEMBER_COLUMNS;
    static const std::vector<std::string> LINK_COLUMNS;
    // Stores the kept rows of the live chats, their members and their
    // messages in one transaction; a failure ends it, keeping what was
    // stored before.
    static void insertLiveChats(void *targetDb, const LiveChats &live, common::Incident &incident);
    // Stores carved chat_message_join rows in one transaction.
    static void insertCarvedChatMessages(void *targetDb, const std::vector<ChatMessageLink> &links,
                                         common::Incident &incident);
    // The phone's declaration of a table; "" when it has none. Where SQLite
    // cannot read the schema or misses the table, the raw schema rows',
    // where given.
    static std::string tableDdl(void *sourceDb, const std::string &table, common::Incident &incident,
                                const std::vector<SchemaRow> *rawSchema = nullptr);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
