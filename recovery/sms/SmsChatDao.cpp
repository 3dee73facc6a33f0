#include "sms/SmsChatDao.h"

#include "sms/SmsTargetDbDao.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::ResultSet;
using baseapi::SqliteAssistant;
using common::Incident;

namespace {

const char *const SOURCE = "src/SmsChatDao";
const int OBTAIN_WAY_SEEKED = 2;

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// One copy from a phone table into a result table: the SELECT gives the
// values of the INSERT's parameters, in order.
struct Copy {
    const char *table;
    const char *select;
    const char *insert;
};

// Older phones keep no display name; their chats go by their members.
const Copy CHATS = {"chat", "SELECT ROWID, display_name FROM chat",
                    "INSERT INTO ISMS_Chat (chatId, displayName) VALUES (?, ?)"};
const Copy CHATS_WITHOUT_NAMES = {"chat", "SELECT ROWID, NULL FROM chat",
                                  "INSERT INTO ISMS_Chat (chatId, displayName) VALUES (?, ?)"};
const Copy MEMBERS = {"chat_handle_join", "SELECT chat_id, handle_id FROM chat_handle_join ORDER BY rowid",
                      "INSERT INTO ISMS_ChatHandle (chatId, handleId) VALUES (?, ?)"};
// The date in seconds, as the result database keeps message dates.
const Copy MESSAGES = {"chat_message_join",
                       "SELECT chat_id, message_id, 1, CASE WHEN abs(message_date) >= 100000000000 THEN "
                       "message_date / 1000000000 ELSE message_date END FROM chat_message_join",
                       "INSERT INTO ISMS_ChatMessage (chatId, srcSmsId, obtainWay, messageDate) VALUES (?, ?, ?, ?)"};
const Copy MESSAGES_WITHOUT_DATES = {"chat_message_join", "SELECT chat_id, message_id, 1, NULL FROM chat_message_join",
                                     MESSAGES.insert};

Statement prepare(void *db, const char *sql, Incident &incident)
{
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(static_cast<sqlite3 *>(db), sql, -1, &prepared, nullptr);
    if (rc != SQLITE_OK)
        incident.set(Incident::FAIL_GENERAL,
                     std::string("sqlite3_prepare_v2: ") + sqlite3_errmsg(static_cast<sqlite3 *>(db)) + " [" +
                         sql + "]",
                     SOURCE, "prepare", __LINE__);
    return Statement(prepared, sqlite3_finalize);
}

bool stepped(void *db, sqlite3_stmt *statement, int expected, Incident &incident)
{
    const int rc = sqlite3_step(statement);
    if (rc == expected || (expected == SQLITE_ROW && rc == SQLITE_DONE))
        return rc == expected;
    incident.set(Incident::FAIL_GENERAL,
                 std::string("sqlite3_step: ") + sqlite3_errmsg(static_cast<sqlite3 *>(db)), SOURCE, "step",
                 __LINE__);
    return false;
}

// Whether the phone's tables have the columns the SELECT names.
bool compiles(void *db, const char *select)
{
    Incident ignored;
    return prepare(db, select, ignored) != nullptr;
}

bool hasTable(void *db, const char *table)
{
    Incident ignored;
    const std::string sql =
        std::string("SELECT 1 FROM sqlite_master WHERE type='table' AND name='") + table + "'";
    ResultSet found;
    SqliteAssistant::query(db, 1, sql, found, ignored);
    return ignored.succeeded() && found.getRowsNum() == 1;
}

// Copies every row, each value as SQLite gives it (integers and texts).
void copyRows(void *sourceDb, void *targetDb, const Copy &copy, Incident &incident)
{
    Statement select = prepare(sourceDb, copy.select, incident);
    if (!incident.succeeded())
        return;
    Statement insert = prepare(targetDb, copy.insert, incident);
    if (!incident.succeeded())
        return;
    const int columns = sqlite3_column_count(select.get());
    while (stepped(sourceDb, select.get(), SQLITE_ROW, incident)) {
        for (int i = 0; i < columns; ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i));
        if (!stepped(targetDb, insert.get(), SQLITE_DONE, incident))
            return;
        sqlite3_reset(insert.get());
        sqlite3_clear_bindings(insert.get());
    }
}

// One transaction on db for the object's life; what was written before a
// failure is committed all the same.
class Transaction {
public:
    explicit Transaction(void *db) : db_(db) { run("BEGIN TRANSACTION;"); }
    ~Transaction() { run("END TRANSACTION;"); }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    void run(const char *sql)
    {
        Incident ignored;
        SqliteAssistant::executeSql(db_, sql, ignored);
    }
    void *db_;
};

} // namespace

void SmsChatDao::copyLiveChats(void *sourceDb, void *targetDb, Incident &incident)
{
    incident.reset();
    if (!hasTable(sourceDb, CHATS.table) || !hasTable(sourceDb, MEMBERS.table) || !hasTable(sourceDb, MESSAGES.table))
        return;
    const Copy &chats = compiles(sourceDb, CHATS.select) ? CHATS : CHATS_WITHOUT_NAMES;
    const Copy &messages = compiles(sourceDb, MESSAGES.select) ? MESSAGES : MESSAGES_WITHOUT_DATES;
    Transaction transaction(targetDb);
    for (const Copy *copy : {&chats, &MEMBERS, &messages}) {
        copyRows(sourceDb, targetDb, *copy, incident);
        if (!incident.succeeded())
            return;
    }
}

void SmsChatDao::insertCarvedChatMessages(void *targetDb, const std::vector<ChatMessageLink> &links,
                                          Incident &incident)
{
    incident.reset();
    // The statement ends before its transaction does.
    Transaction transaction(targetDb);
    Statement insert = prepare(targetDb, MESSAGES.insert, incident);
    if (!incident.succeeded())
        return;
    for (const ChatMessageLink &link : links) {
        sqlite3_bind_int64(insert.get(), 1, link.chatId);
        sqlite3_bind_int64(insert.get(), 2, link.messageId);
        sqlite3_bind_int(insert.get(), 3, OBTAIN_WAY_SEEKED);
        if (link.messageDate != 0)
            sqlite3_bind_int64(insert.get(), 4, SmsTargetDbDao::toSeconds(link.messageDate));
        else
            sqlite3_bind_null(insert.get(), 4);
        if (!stepped(targetDb, insert.get(), SQLITE_DONE, incident))
            return;
        sqlite3_reset(insert.get());
    }
}

std::string SmsChatDao::chatMessageJoinDdl(void *sourceDb, Incident &incident)
{
    ResultSet result;
    SqliteAssistant::query(sourceDb, 1,
                           "SELECT sql FROM sqlite_master WHERE type='table' AND name='chat_message_join'", result,
                           incident);
    if (!incident.succeeded() || result.getRowsNum() == 0 || !result.getValue(0, 0u)->isText())
        return std::string();
    return result.getValue(0, 0u)->getTextValue();
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
