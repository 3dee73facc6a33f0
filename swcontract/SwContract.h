#ifndef LOOMFIX_SWCONTRACT_SWCONTRACT_H
#define LOOMFIX_SWCONTRACT_SWCONTRACT_H

#include <cstddef>
#include <iterator>
#include <string>

// What the WeChat reader and the recovery program sw agree on: how sw is
// started, the files it reads and writes, the tables of its result database
// and the user names both sides sort contacts by.
namespace swcontract {

// The program, in the folder of the external programs.
inline constexpr const char *PROGRAM = "sw";

// Its options, each followed by its value: the carving threads, the folder of
// the database copies, the output folder and the base name of its two files.
inline constexpr const char *OPTION_THREADS = "-t";
inline constexpr const char *OPTION_INPUT = "-d";
inline constexpr const char *OPTION_OUTPUT = "-o";
inline constexpr const char *OPTION_NAME = "-f";

// The base name the reader gives; sw adds these to it for its result database
// and for the progress file that holds its progress in percent as text.
inline constexpr const char *TARGET_NAME = "target.sqlite";
inline constexpr const char *RESULT_SUFFIX = ".db";
inline constexpr const char *PROGRESS_SUFFIX = ".pg";

// The copies in the input folder: the messages always, the contacts and the
// full-text index when the account has them.
inline constexpr const char *MESSAGE_DB = "MM.sqlite";
inline constexpr const char *CONTACT_DB = "WCDB_Contact.sqlite";
inline constexpr const char *INDEX_DB = "fts_message.db";

// sw's exit codes. The reader takes any code but EXIT_DONE for a failed run,
// whose reason is the last line sw wrote on its error output; its process
// runner gives the last two for a run that crashed or never started.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_NOT_WRITTEN = 1;
inline constexpr int EXIT_USAGE = 2;
// The message database is missing, empty, not a database or half-written.
inline constexpr int EXIT_INPUT_UNREADABLE = 3;
inline constexpr int RUN_CRASHED = -1;
inline constexpr int RUN_NOT_STARTED = -2;

// User names of official accounts and of chat rooms.
inline constexpr const char *OFFICIAL_PREFIX = "gh_";
inline constexpr const char *CHAT_ROOM_SUFFIX = "@chatroom";
// The nickname of a contact the recovery cannot name begins with this.
inline constexpr const char *UNKNOWN_CONTACT_PREFIX = "未知联系人-";

// The result database: each table with its columns in order.
struct Column {
    const char *name;
    const char *type;
};

struct Table {
    const char *name;
    const Column *columns;
    std::size_t count;
};

inline constexpr Column FRIEND_COLUMNS[] = {
    {"rcFriendId", "INTEGER"},   {"validFlag", "INTEGER"},    {"obtainWay", "INTEGER"},
    {"wcFriend", "INTEGER"},     {"deduceFriendType", "INTEGER"}, {"usrName", "TEXT"},
    {"nickName", "TEXT"},        {"mobilePhone", "TEXT"},     {"sex", "INTEGER"},
    {"fullPY", "TEXT"},          {"lastChatTime", "INTEGER"}, {"headImgUrl", "TEXT"},
    {"headImgHDUrl", "TEXT"},    {"conRemark", "TEXT"},       {"chatNum", "INTEGER"},
    {"rcChatNum", "INTEGER"},    {"country", "TEXT"},         {"province", "TEXT"},
    {"city", "TEXT"},            {"sign", "TEXT"},
};
// One row per chat, naming the contact it belongs to.
inline constexpr Column CHAT_ROOM_COLUMNS[] = {
    {"rcChatId", "INTEGER"},
    {"rcFriendId", "INTEGER"},
    {"deduceType", "INTEGER"},
};
inline constexpr Column CHAT_COLUMNS[] = {
    {"rcChatId", "INTEGER"}, {"validFlag", "INTEGER"}, {"obtainWay", "INTEGER"},     {"createTime", "INTEGER"},
    {"message", "TEXT"},     {"status", "INTEGER"},    {"imgStatus", "INTEGER"},     {"type", "INTEGER"},
    {"taggedUserName", "TEXT"}, {"des", "INTEGER"},    {"mesLocalId", "INTEGER"},
};
// Recovered messages that belong to no known contact.
inline constexpr Column LOST_CHAT_COLUMNS[] = {
    {"rcChatId", "INTEGER"},   {"validFlag", "INTEGER"},  {"obtainWay", "INTEGER"}, {"pageNumber", "INTEGER"},
    {"taggedUserName", "TEXT"}, {"fromUserName", "TEXT"}, {"tableVer", "INTEGER"},  {"mesLocalId", "INTEGER"},
    {"mesSvrId", "INTEGER"},   {"created", "TEXT"},       {"message", "TEXT"},      {"status", "INTEGER"},
    {"imgStatus", "INTEGER"},  {"type", "INTEGER"},       {"des", "INTEGER"},
};

inline constexpr Table FRIEND_TABLE{"WC_Friend", FRIEND_COLUMNS, std::size(FRIEND_COLUMNS)};
inline constexpr Table CHAT_ROOM_TABLE{"WC_ChatRoom", CHAT_ROOM_COLUMNS, std::size(CHAT_ROOM_COLUMNS)};
inline constexpr Table CHAT_TABLE{"WC_Chat", CHAT_COLUMNS, std::size(CHAT_COLUMNS)};
inline constexpr Table LOST_CHAT_TABLE{"WC_LostFriendChat", LOST_CHAT_COLUMNS, std::size(LOST_CHAT_COLUMNS)};
// Every table, in the order sw creates them.
inline constexpr const Table *RESULT_TABLES[] = {&FRIEND_TABLE, &CHAT_ROOM_TABLE, &CHAT_TABLE, &LOST_CHAT_TABLE};

// "CREATE TABLE name (column type, ...);", the first column the primary key
// when keyed.
inline std::string createTableSql(const Table &table, bool keyed)
{
    std::string sql = std::string("CREATE TABLE ") + table.name + " (";
    for (std::size_t i = 0; i < table.count; ++i) {
        sql += std::string(i ? ", " : "") + table.columns[i].name + " " + table.columns[i].type;
        if (i == 0 && keyed)
            sql += " PRIMARY KEY";
    }
    return sql + ");";
}

// "table.column, ..." of the columns from the first-th on, as a query names them.
inline std::string selectList(const Table &table, std::size_t first = 0)
{
    std::string list;
    for (std::size_t i = first; i < table.count; ++i)
        list += std::string(i > first ? ", " : "") + table.name + "." + table.columns[i].name;
    return list;
}

} // namespace swcontract

#endif
