#ifndef LOOMFIX_TESTS_SMSFIXTURE_H
#define LOOMFIX_TESTS_SMSFIXTURE_H

#include "SqliteFixture.h"
#include "WalFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// One row of a phone's handle table.
struct SmsHandleRow {
    long long rowid = 0;
    std::string id;
    std::string country;
    std::string service;
    bool deleted = false;
};

// One row of a phone's message table (the columns the recovery reads; the
// others get iOS defaults). handleId 0 is a message without a handle.
struct SmsMessageRow {
    long long rowid = 0;
    long long handleId = 0;
    std::string text;
    std::string service;
    long long date = 0;
    long long dateRead = 0;
    int isDelivered = 0;
    int isFromMe = 0;
    int isRead = 0;
    int isSent = 0;
    bool deleted = false;
};

// One row of a phone's chat table with its members (chat_handle_join) and
// its messages (chat_message_join). A chat of several members is a group
// chat; the owner's own messages in it have handle 0. The link of a deleted
// message goes with it, as the phone's trigger removes it, unless
// keptLinks names that message.
struct SmsChatRow {
    long long rowid = 0;
    std::string identifier;
    std::string displayName;
    std::vector<long long> handles;
    std::vector<long long> messages;
    std::set<long long> keptLinks;
};

// A value kept as it is, of whatever class, in one cell of the handle
// table or the message table ("handle" or "message"), where the column's
// declared type would convert it. The row is written with it at once, so
// that no copy of the row as it was stays in the page.
struct SmsCellAsIs {
    std::string table;
    long long rowid = 0;
    std::string column;
    SqlValue value;
};

struct SmsDbContent {
    unsigned pageSize = 4096;
    // The bytes kept at the end of every page (see SqliteFixture).
    unsigned reservedBytes = 0;
    // Newer phones add the column person_centric_id to the handle table.
    bool personCentricId = false;
    // iOS 7 declares the message table without the columns iOS 8 added
    // (is_audio_message to message_source).
    bool ios7 = false;
    // The message rows whose date, date_read and date_delivered are NULL.
    std::set<long long> undated;
    // The message rows whose text is NULL: a picture sent alone, say.
    std::set<long long> textless;
    std::vector<SmsHandleRow> handles;
    std::vector<SmsMessageRow> messages;
    // With chats, the database has the chat tables of iOS 11 and later (of
    // iOS 7 with ios7).
    std::vector<SmsChatRow> chats;
    std::vector<SmsCellAsIs> asIs;
    // Rows of a table of another shape that was dropped once the messages
    // were written: its leaves stay on the freelist, rows and all.
    unsigned droppedRows = 0;
};

// Dates in seconds since 2001 (older phones) or nanoseconds since 2001
// (iOS 11 and later).
enum class SmsDateStyle { Seconds, Nanoseconds };

// 2021-03-01 00:00:00 UTC as seconds since 2001.
const long long MARCH_2021 = 636249600;

// A phone's message history of four handles and messages without one, dates
// in nanoseconds:
//   1 +8613800138000: five messages 01:00 to 05:00 on 2021-03-01 UTC, the
//     02:00 and the newest (05:00) deleted;
//   2 10086: live at 06:00 and 07:00, and two dated 2001-06-01 10:00:00 and
//     at Apple time 0;
//   3 +15551234567: live at 08:00;
//   4 friend@example.com: live at 2002-01-01 00:00:00;
//   no handle: live at 09:00 and 10:00.
SmsDbContent conversationsContent();

// The bytes of an sms.db of that content in WAL mode, as phones keep it:
// a connection that may write leaves files beside it.
std::string smsDbBytes(const SmsDbContent &content, const std::string &messageTable = "message");

// A conversation history over eight handles (an e-mail address among them)
// with Chinese and emoji texts, messages without a handle, and deleted rows
// that exercise the duplicate rules: a deleted twin of a live message, two
// deleted copies of one message, a deleted copy of a live text and date with
// another read date. Two neighbouring handles are deleted, a phone number
// (6, with its messages) and an e-mail address (7): the phone number's cell
// stays whole, the e-mail address's loses its head to the freeblock header. Dates are seconds of 2021 in the chosen style; the nanosecond
// history has the newer handle table.
SmsDbContent sampleSmsContent(SmsDateStyle style, unsigned messages);

// Three handles and fifteen messages, each text its own, three of them
// deleted (4, 9 and 14): every table on one root leaf.
SmsDbContent oneLeafSmsContent();

// A history whose handle and message tables each span several leaves
// under an interior root: `handles` handles, the first `talking` of which
// hold `messages` messages in turn (dates in seconds, each text and date
// its own), every `deletedEvery`-th message deleted, and 200 rows of a
// dropped table on the freelist.
SmsDbContent manyLeavesSmsContent(unsigned handles, unsigned messages, unsigned deletedEvery, unsigned talking = 6);

// The chat rowids of groupChatsSmsContent: a chat of each talking handle
// (1 to 4, its handle's rowid), and the two group chats.
const long long GROUP_A_CHAT = 5;
const long long GROUP_B_CHAT = 6;

// The many-leaves history of four talking handles, on pages of pageSize
// bytes, with chats: one of each handle, and the group chats "Group A"
// (handles 1 and 2) and "Group B" (3 and 4). Every third message belongs to
// the group chat of its handle, the others to its handle's own chat; every
// textlessEvery-th message has no text (0: none).
SmsDbContent groupChatsSmsContent(unsigned handles = 300, unsigned messages = 600, unsigned deletedEvery = 15,
                                  unsigned textlessEvery = 0, unsigned pageSize = 4096);

// The sample backup's history (conversationsContent) grown on the phone to
// `handles` handles (phone numbers from 5 on) and `messages` more messages
// of its handles 1 to 4 in turn (dates in nanoseconds after the sample's,
// each text its own), every deletedEvery-th of them deleted, with 200 rows
// of a dropped table on the freelist, on pages of pageSize bytes; and the
// chats of groupChatsSmsContent, the group chats first: "Group A" (chat 1,
// handles 1 and 2) and "Group B" (chat 2, handles 3 and 4), which hold every
// third of the new messages, and one of each of the handles 1 to 4 (chats 3
// to 6), which also holds the sample's messages of its handle.
SmsDbContent grownSampleSmsContent(unsigned handles = 300, unsigned messages = 600, unsigned deletedEvery = 15,
                                   unsigned pageSize = 4096);

// An iOS 7 history of three handles: live messages, deleted ones, and two
// deleted rows that are no messages but what carving made of leftovers: an
// empty row without any date under a handle that does not exist (42, rowid
// 6), and a stale copy of the live message 2 as it reads with its columns
// shifted (rowid 10: its text begins with that message's GUID, its dates are
// other values of the row).
SmsDbContent ios7Content();

// The GUID the fixture gives a message row of that rowid.
std::string smsGuid(long long rowid);

// Writes an iOS-like sms.db (secure_delete off): every row
// in order, then the deletions, messages first, each in reverse insertion
// order, then the phone's triggers. messageTable names the message table
// ("message" on phones).
void writeSmsDb(const std::string &path, const SmsDbContent &content,
                const std::string &messageTable = "message");

// Writes the content's tables and rows, as writeSmsDb does, on a connection
// being written (a logged database's writer, say).
void writeSmsTables(SqliteFixture &db, const SmsDbContent &content, const std::string &messageTable = "message");

// What the log of an sms.db holds over its checkpointed content (the
// messages, handles and chats the content gives), each change a commit of
// its own, in this order: a table of another shape, written with the
// content, dropped; the transient messages received, then each deleted
// message (the transient ones too) removed with its links, as the phone's
// trigger removes them; the edited messages' texts changed; and in
// one transaction, as a batch of messages the phone receives at once, the
// added handles, chats (with their members) and messages with their links.
struct SmsLogChanges {
    unsigned droppedRows = 0;
    std::vector<SmsMessageRow> transient;
    std::vector<long long> deleted;
    std::map<long long, std::string> edited;
    std::vector<SmsHandleRow> addedHandles;
    std::vector<SmsChatRow> addedChats;
    std::vector<SmsMessageRow> added;
    // Of each added message, the chats it is linked to.
    std::map<long long, std::vector<long long>> addedLinks;
};
struct LoggedSmsDb {
    SmsDbContent checkpointed;
    SmsLogChanges changes;
};

// An sms.db in the shape of a phone's of iOS 15 (the chat tables, the
// handle table with person_centric_id) whose newest changes are in its log:
// 105 messages of four talking handles and their chats, two of them group
// chats, every fifteenth deleted, and 200 rows of a table dropped before
// the checkpoint; the log drops a table of 40 rows, receives a message
// (106, of handle 2, in no chat) and deletes it again with ten live
// messages (of both group chats and of the handles' own), edits the text of
// message 50 and adds twelve messages (107 to 118), three of them from a
// new handle (handle 9, "+8617700177000") in a chat of its own (chat 7).
LoggedSmsDb loggedSmsHistory();
// What writeLogged writes of it.
LoggedContent loggedSmsContent(const LoggedSmsDb &history);

// Writes a 1 KiB sms.db whose handle and message tables name one root
// leaf, which holds no cell.
void writeSharedRootSmsDb(const std::string &path);

// Changes one byte of a written sms.db: the ROWID of the last live cell of
// the message table's highest-numbered leaf page becomes rowid (both below
// 128), so that SQLite returns that table's rows out of ROWID order.
void misnumberLastMessageCell(const std::string &path, long long rowid);

// The date as seconds since 2001, whatever its style.
long long smsDateSeconds(long long date);

// Every row of a query on a connection, each as its cells joined by "|"
// (NULL as <NULL>); a failed query fails the test.
std::vector<std::string> queryRows(void *db, const std::string &sql);

} // namespace testsupport

#endif
