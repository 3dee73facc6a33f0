#include "SmsReading.h"

#include "DamageOracle.h"

#include <sqlite3.h>

#include <algorithm>

namespace testsupport {

namespace {

// A date as the result database keeps it, in seconds. The reader shows a
// message not dated, or dated after 2001 in local time, and takes a row of
// ROWID 0 that holds nothing for a page header read as a row.
const std::string SECONDS = "CASE WHEN abs(date) >= 100000000000 THEN date / 1000000000 ELSE date END";
const std::string MESSAGES = "SELECT ROWID, text, " + SECONDS + ", handle_id FROM message WHERE (ROWID <> 0 OR "
                             "coalesce(text, service, date, date_read, nullif(handle_id, 0), nullif(is_delivered, 0), "
                             "nullif(is_from_me, 0), nullif(is_read, 0), nullif(is_sent, 0)) IS NOT NULL) AND "
                             "(date IS NULL OR strftime('%Y', " + SECONDS +
                             " + 978307200, 'unixepoch', 'localtime') > '2001')";
enum MessageColumn { ROWID, TEXT, DATE, HANDLE };
// The table itself, as the reader reads it: an index on id would give the
// rowids its entries keep.
const char *const HANDLES = "SELECT ROWID, id FROM handle NOT INDEXED WHERE id IS NOT NULL";
const char *const CHATS = "SELECT ROWID, display_name FROM chat";
const char *const MEMBERS = "SELECT ROWID, chat_id, handle_id FROM chat_handle_join";
const char *const LINKS = "SELECT ROWID, chat_id, message_id FROM chat_message_join";

// The view's date is a text of local time: the reader leaves out those of
// 2001 or earlier.
const char *const SHOWN =
    "SELECT S.obtainWay, S.srcSmsId, S.content, M.date, M.handleId, S.handleId, S.id, S.chatId, (SELECT "
    "displayName FROM ISMS_Chat C WHERE C.chatId = S.chatId) FROM ISMS_ShortMessage S JOIN ISMS_Message M ON "
    "M.rcSmsId = S.rcSmsId WHERE S.date IS NULL OR substr(S.date, 1, 4) > '2001'";
enum ShownColumn { WAY, SOURCE_ROWID, CONTENT, SOURCE_DATE, SOURCE_HANDLE, HANDLE_SHOWN, ADDRESS, CHAT, CHAT_NAME };
const char *const LINKS_OF_RESULT = "SELECT srcSmsId, chatId FROM ISMS_ChatMessage ORDER BY obtainWay, chatId";
const int LIVE = 1;
const size_t SEVERAL = 2;

} // namespace

const char *const OWN_CONVERSATION = "a conversation of its own";
const char *const NO_PERSON = "no one";

std::string groupConversation(long long chat, const std::string &name)
{
    return "group chat " + std::to_string(chat) + " \"" + name + "\"";
}

std::string handleConversation(long long handle)
{
    return "handle " + std::to_string(handle) + "'s conversation";
}

SmsReading::SmsReading(const std::string &path)
{
    read([&path](const std::string &sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqliteRead(path, sql, row);
    });
}

SmsReading::SmsReading(sqlite3 *db)
{
    read([db](const std::string &sql, const std::function<void(sqlite3_stmt *)> &row) { sqliteRead(db, sql, row); });
}

void SmsReading::read(const Query &query)
{
    query(MESSAGES, [this](sqlite3_stmt *row) {
        messages.push_back({columnInteger(row, ROWID), !isNull(row, TEXT), columnText(row, TEXT),
                            columnInteger(row, DATE), columnInteger(row, HANDLE)});
    });
    query(HANDLES, [this](sqlite3_stmt *row) { handles.emplace(columnInteger(row, 0), columnText(row, 1)); });
    query(CHATS, [this](sqlite3_stmt *row) { chatNames.emplace(columnInteger(row, 0), columnText(row, 1)); });
    query(MEMBERS, [this](sqlite3_stmt *row) {
        members[columnInteger(row, 1)].insert(columnInteger(row, 2));
        memberRows[columnInteger(row, 1)].push_back(columnInteger(row, 0));
    });
    query(LINKS, [this](sqlite3_stmt *row) {
        const long long chat = columnInteger(row, 1);
        const auto first = chatOf.emplace(columnInteger(row, 2), chat).first;
        first->second = std::min(first->second, chat);
        linkRows[columnInteger(row, 2)].push_back(columnInteger(row, 0));
    });
}

long long SmsReading::groupOf(long long message) const
{
    const auto chat = chatOf.find(message);
    if (chat == chatOf.end())
        return 0;
    const auto chatMembers = members.find(chat->second);
    return chatMembers != members.end() && chatMembers->second.size() >= SEVERAL ? chat->second : 0;
}

SmsPlace SmsReading::placeOf(long long message, long long handleId) const
{
    const auto handle = handles.find(handleId);
    const std::string person = handle == handles.end() ? NO_PERSON : handle->second;
    const long long group = groupOf(message);
    if (group != 0) {
        const auto name = chatNames.find(group);
        return {groupConversation(group, name == chatNames.end() ? "" : name->second), person};
    }
    return {handle == handles.end() ? OWN_CONVERSATION : handleConversation(handleId), person};
}

std::vector<SmsShown> shownMessages(sqlite3 *result)
{
    std::vector<SmsShown> shown;
    sqliteRead(result, SHOWN, [&shown](sqlite3_stmt *row) {
        SmsShown message;
        message.live = columnInteger(row, WAY) == LIVE;
        message.row = {columnInteger(row, SOURCE_ROWID), !isNull(row, CONTENT), columnText(row, CONTENT),
                       columnInteger(row, SOURCE_DATE), columnInteger(row, SOURCE_HANDLE)};
        message.chat = columnInteger(row, CHAT);
        message.place.person = isNull(row, ADDRESS) ? NO_PERSON : columnText(row, ADDRESS);
        if (message.chat != 0)
            message.place.conversation = groupConversation(message.chat, columnText(row, CHAT_NAME));
        else
            message.place.conversation =
                isNull(row, HANDLE_SHOWN) ? OWN_CONVERSATION : handleConversation(columnInteger(row, HANDLE_SHOWN));
        shown.push_back(std::move(message));
    });
    return shown;
}

std::map<long long, long long> resultLinks(sqlite3 *result)
{
    std::map<long long, long long> links;
    sqliteRead(result, LINKS_OF_RESULT,
               [&links](sqlite3_stmt *row) { links.emplace(columnInteger(row, 0), columnInteger(row, 1)); });
    return links;
}

} // namespace testsupport
