#include "mqq_account.h"

#include <cstring>
#include <optional>
#include <vector>

#include "common/Incident.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"
#include "report_channel.h"
#include "mqq_sql.h"

using quelt::common::Incident;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;

namespace commom {
namespace details {

namespace {

const unsigned MAX_LIST_ROWS = 10000;
const unsigned ONE_ROW = 1;
const char *const FRIEND_TABLE_PREFIX = "tb_c2cMsg_";
const char *const GROUP_TABLE_PREFIX = "tb_TroopMsg_";
const char *const DISCUSS_TABLE_PREFIX = "tb_discussGrp_";
// Numbers up to this one are QQ's system conversations, not friends.
const int64_t LAST_SYSTEM_NUMBER = 10000;

const char *const SQL_FTS_FRIENDS =
    "select count(*), c8conversationUin, max(c2time) as c2time from tb_delete_c2cMsg INNER JOIN "
    "tb_Index_c2cMsg_content ON tb_delete_c2cMsg.docid = tb_Index_c2cMsg_content.docid "
    "group by c8conversationUin order by c2time desc";
const char *const SQL_FTS_GROUPS =
    "select count(*), c8conversationUin, max(c2time) as c2time from tb_delete_TroopMsg INNER JOIN "
    "tb_Index_TroopMsg_content ON tb_delete_TroopMsg.docid = tb_Index_TroopMsg_content.docid "
    "group by c8conversationUin order by c2time desc";
const char *const SQL_FTS_DISCUSSGRPS =
    "select count(*), c8conversationUin, max(c2time) as c2time from tb_delete_discussGrp INNER JOIN "
    "tb_Index_DiscussGrp_content ON tb_delete_discussGrp.docid = tb_Index_DiscussGrp_content.docid "
    "group by c8conversationUin order by c2time desc";

std::shared_ptr<report_channel> channel()
{
    return utils::singleton<report_channel>::instance_ptr();
}

// Time text of a numeric time cell; empty for any other cell.
std::string time_text(const ResultSet &rows, unsigned row, const char *column)
{
    if (const auto real = mqq_sql::real_cell(rows, row, column))
        return mqq_sql::list_time_text(*real);
    if (const auto whole = mqq_sql::integer_cell(rows, row, column))
        return mqq_sql::list_time_text(*whole);
    return "";
}

mqq_detail entry_of(int64_t id)
{
    mqq_detail entry;
    entry.id = id;
    return entry;
}

// The friend's number of a message table's name; none unless the name is
// the prefix followed by digits only.
std::optional<int64_t> friend_of_table(const std::string &name)
{
    const std::string prefix = FRIEND_TABLE_PREFIX;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    if (!mqq_sql::all_digits(digits))
        return std::nullopt;
    return mqq_sql::number_of(digits);
}

} // namespace

mqq_account::mqq_account(std::string uin, stored_database db, stored_database fts)
    : fts_path(std::move(fts.path)), db_path(std::move(db.path)), fts_wal_path(std::move(fts.wal_path)),
      db_wal_path(std::move(db.wal_path)), uin(std::move(uin))
{
}

void mqq_account::report(uint32_t type, const std::string &msg) const
{
    channel()->despatch(OP_MQQ, type, msg, uin, 0);
}

void mqq_account::report_log_failure(const backup_database &database) const
{
    if (const auto &told = database.log_failure())
        report(TYPE_MESSAGE, *told);
}

bool mqq_account::query(void *db, unsigned maxRows, const std::string &sql, ResultSet &rows) const
{
    Incident incident;
    rows.clear();
    SqliteAssistant::query(db, maxRows, sql, rows, incident);
    if (incident.succeeded())
        return true;
    report(TYPE_MESSAGE, incident.toString(INCIDENT_SEPARATOR));
    return false;
}

void mqq_account::seek_impl()
{
    nickname = get_nickname(uin);
    {
        const backup_database messages(stored_database{db_path, db_wal_path});
        if (!messages.handle()) {
            report(TYPE_ERROR, messages.open_failure());
            return;
        }
        report_log_failure(messages);
        get_all_friends(messages.handle());
        get_all_groups(messages.handle());
        get_all_discussgrps(messages.handle());
    }
    if (!fts_path.empty()) {
        const backup_database index(stored_database{fts_path, fts_wal_path});
        if (index.handle()) {
            report_log_failure(index);
            get_all_fts_friends(index.handle());
            get_all_fts_groups(index.handle());
            get_all_fts_discussgrps(index.handle());
        } else {
            report(TYPE_MESSAGE, index.open_failure());
        }
    }
    get_all_nickname();
}

void mqq_account::count_messages(void *db, const std::string &table, const char *timeColumn,
                                 mqq_detail &entry) const
{
    // The newest time, whatever order the rows are stored in.
    const std::string sql = std::string("select count(*), max(") + timeColumn + ") as " + timeColumn + " from " +
                            mqq_sql::quoted(table);
    ResultSet rows;
    if (!query(db, ONE_ROW, sql, rows) || rows.getRowsNum() == 0)
        return;
    if (const auto count = mqq_sql::integer_cell(rows, 0, "count(*)"))
        entry.count = static_cast<int32_t>(*count);
    const std::string newest = time_text(rows, 0, timeColumn);
    if (!newest.empty())
        entry.last_time = newest;
}

void mqq_account::get_all_friends(void *db)
{
    ResultSet rows;
    if (!query(db, MAX_LIST_ROWS, "select uin from tb_c2cTables", rows))
        return;
    std::vector<std::string> tables;
    for (unsigned row = 0; row < rows.getRowsNum(); ++row)
        if (const auto number = mqq_sql::text_cell(rows, row, "uin"))
            tables.push_back(FRIEND_TABLE_PREFIX + *number);
    if (query(db, MAX_LIST_ROWS, "select name from sqlite_master where type='table' and name like 'tb_c2cMsg_%'",
              rows))
        for (unsigned row = 0; row < rows.getRowsNum(); ++row)
            if (const auto name = mqq_sql::text_cell(rows, row, "name"))
                tables.push_back(*name);

    for (const std::string &table : tables) {
        const auto number = friend_of_table(table);
        if (!number || *number <= LAST_SYSTEM_NUMBER)
            continue;
        mqq_detail fresh = entry_of(*number);
        fresh.name = table.substr(std::strlen(FRIEND_TABLE_PREFIX));
        auto entry = friends.emplace(*number, fresh).first;
        count_messages(db, table, "time", entry->second);
    }
}

void mqq_account::get_all_groups(void *db)
{
    ResultSet rows;
    if (!query(db, MAX_LIST_ROWS, "select groupcode, GroupName from tb_troop", rows))
        return;
    for (unsigned row = 0; row < rows.getRowsNum(); ++row) {
        const auto code = mqq_sql::integer_cell(rows, row, "groupcode");
        if (!code)
            continue;
        mqq_detail entry = entry_of(*code);
        entry.name = mqq_sql::text_cell(rows, row, "GroupName").value_or("");
        groups.emplace(*code, entry);
    }
    for (auto &group : groups)
        count_messages(db, GROUP_TABLE_PREFIX + std::to_string(group.first), "MsgTime", group.second);
}

void mqq_account::get_all_discussgrps(void *db)
{
    ResultSet rows;
    if (!query(db, MAX_LIST_ROWS, "select DiscussUin, MsgTime,  MsgSeq from tb_discuss_recent", rows))
        return;
    for (unsigned row = 0; row < rows.getRowsNum(); ++row) {
        const auto number = mqq_sql::integer_cell(rows, row, "DiscussUin");
        if (!number)
            continue;
        mqq_detail entry = entry_of(*number);
        entry.last_time = time_text(rows, row, "MsgTime");
        entry.count = static_cast<int32_t>(mqq_sql::integer_cell(rows, row, "MsgSeq").value_or(0));
        discussgrps.emplace(*number, entry);
    }
    for (auto &group : discussgrps) {
        const std::string table = mqq_sql::quoted(DISCUSS_TABLE_PREFIX + std::to_string(group.first));
        if (!query(db, MAX_LIST_ROWS, "select DISTINCT NickName from " + table, rows))
            continue;
        for (unsigned row = 0; row < rows.getRowsNum(); ++row) {
            const std::string name = mqq_sql::text_cell(rows, row, "NickName").value_or("");
            if (!name.empty())
                group.second.name += name + ",";
        }
    }
}

void mqq_account::add_deleted(void *db, const std::string &sql, std::map<long long, mqq_detail> &list,
                              bool deletedInCount) const
{
    // A failed query still hands over the rows read before it failed.
    ResultSet rows;
    query(db, MAX_LIST_ROWS, sql, rows);
    for (unsigned row = 0; row < rows.getRowsNum(); ++row) {
        const auto conversation = mqq_sql::text_cell(rows, row, "c8conversationUin");
        if (!conversation)
            continue;
        const int64_t id = mqq_sql::number_of(*conversation);
        const std::string newest = time_text(rows, row, "c2time");
        const auto deleted = static_cast<int32_t>(mqq_sql::integer_cell(rows, row, "count(*)").value_or(0));
        auto found = list.find(id);
        if (found == list.end()) {
            mqq_detail entry = entry_of(id);
            entry.last_time = newest;
            entry.delete_count = deleted;
            entry.count = deletedInCount ? deleted : 0;
            list.emplace(id, entry);
            continue;
        }
        mqq_detail &entry = found->second;
        entry.delete_count = deleted;
        if (deletedInCount)
            entry.count += deleted;
        if (newest > entry.last_time)
            entry.last_time = newest;
    }
}

void mqq_account::get_all_fts_friends(void *db)
{
    add_deleted(db, SQL_FTS_FRIENDS, friends, true);
}

void mqq_account::get_all_fts_groups(void *db)
{
    add_deleted(db, SQL_FTS_GROUPS, groups, true);
}

void mqq_account::get_all_fts_discussgrps(void *db)
{
    add_deleted(db, SQL_FTS_DISCUSSGRPS, discussgrps, false);
}

void mqq_account::list_all_friends(std::map<long long, mqq_detail> &items)
{
    items = friends;
}

void mqq_account::list_all_groups(std::map<long long, mqq_detail> &items)
{
    items = groups;
}

void mqq_account::list_all_discussgrps(std::map<long long, mqq_detail> &items)
{
    items = discussgrps;
}

} // namespace details
} // namespace commom
