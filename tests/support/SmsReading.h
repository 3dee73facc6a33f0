#ifndef LOOMFIX_TESTS_SMSREADING_H
#define LOOMFIX_TESTS_SMSREADING_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace testsupport {

// Where the messages reader shows a message: its conversation (a group
// chat by its number and name, a handle's, or one of its own for a message
// without a handle) and its person (its handle's address).
struct SmsPlace {
    std::string conversation;
    std::string person;

    bool operator==(const SmsPlace &other) const
    {
        return conversation == other.conversation && person == other.person;
    }
    bool operator!=(const SmsPlace &other) const { return !(*this == other); }
    std::string described() const { return "in " + conversation + " from " + person; }
};

// A message row as a read gives it: its ROWID, its text or none, its date
// in seconds and its handle.
struct SmsRow {
    long long rowid = 0;
    bool hasText = false;
    std::string text;
    long long date = 0;
    long long handleId = 0;
};

// SQLite's read of the tables of an sms.db that the SMS seeker reads, each
// up to where it fails, and where the messages reader would show a message
// of it: in the group chat of its first link of chat_message_join (by
// chat) when chat_handle_join gives that chat several members, else in its
// handle's conversation, from its handle's address.
struct SmsReading {
    // The rows of the message table that the reader would show: those
    // that hold a ROWID or a text, dated after 2001 or not dated.
    std::vector<SmsRow> messages;
    // Handle ROWID to its address (the first row of each ROWID).
    std::map<long long, std::string> handles;
    // Chat ROWID to its display name, and to its members' handles.
    std::map<long long, std::string> chatNames;
    std::map<long long, std::set<long long>> members;
    // Message ROWID to the first chat that a link names.
    std::map<long long, long long> chatOf;
    // The ROWIDs of the join rows: of each message its links, of each chat
    // its members.
    std::map<long long, std::vector<long long>> linkRows;
    std::map<long long, std::vector<long long>> memberRows;

    // Reads the file at path (read-only, immutable), or on a connection.
    explicit SmsReading(const std::string &path);
    explicit SmsReading(sqlite3 *db);

    // A message's group chat, 0 for none.
    long long groupOf(long long message) const;
    SmsPlace placeOf(long long message, long long handleId) const;

private:
    // Reads the tables by a query's rows, each handed to the function.
    using Query = std::function<void(const std::string &, const std::function<void(sqlite3_stmt *)> &)>;
    void read(const Query &query);
};

// A message of an SMS result database as the messages reader shows it.
struct SmsShown {
    bool live = false;
    // Its ROWID in the phone's table, text, date and handle as the result
    // holds them.
    SmsRow row;
    // Its group chat, 0 for none.
    long long chat = 0;
    SmsPlace place;
};

// The messages of a result database that the reader shows: the rows of
// its view that it keeps (none dated 2001 or earlier).
std::vector<SmsShown> shownMessages(sqlite3 *result);
// Of each message, the chat that the result's first link names (live links
// first, then by chat).
std::map<long long, long long> resultLinks(sqlite3 *result);

// The conversation of a group chat and of a handle; of a message without
// a handle, and its person.
std::string groupConversation(long long chat, const std::string &name);
std::string handleConversation(long long handle);
extern const char *const OWN_CONVERSATION;
extern const char *const NO_PERSON;

} // namespace testsupport

#endif
