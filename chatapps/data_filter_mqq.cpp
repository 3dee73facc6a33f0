// The QQ part of data_filter: one conversation's live and deleted messages.
#include "data_filter.h"

#include <functional>

#include "common/Incident.h"
#include "sqlite/ResultSet.h"
#include "mqq_sql.h"
#include "reader_database.h"

using quelt::common::Incident;
using quelt::sqlite::baseapi::ResultSet;
using commom::details::stored_database;

namespace {

const int64_t FROM_OTHER_SIDE = 1;
const int64_t FROM_OWNER = 0;

using row_reader = std::function<bool(const ResultSet &rows, unsigned row, mqq_msg_detail &record)>;

// Runs sql on the database and appends one record per row that read_row
// accepts; records start fresh, deleted as given.
int read_records(const stored_database &file, const std::string &sql, bool deleted, const row_reader &read_row,
                 std::vector<mqq_msg_detail> &records)
{
    ResultSet rows;
    if (commom::details::backup_database(file).read({sql}, {}, rows))
        return static_cast<int>(Incident::FAIL_GENERAL);
    for (unsigned row = 0; row < rows.getRowsNum(); ++row) {
        mqq_msg_detail record;
        record.deleted = deleted;
        if (read_row(rows, row, record))
            records.push_back(std::move(record));
    }
    return static_cast<int>(Incident::SUCCEEDED);
}

std::string text_or_empty(const ResultSet &rows, unsigned row, const char *column)
{
    return mqq_sql::text_cell(rows, row, column).value_or("");
}

int32_t int32_or_zero(const ResultSet &rows, unsigned row, const char *column)
{
    return static_cast<int32_t>(mqq_sql::integer_cell(rows, row, column).value_or(0));
}

// One-to-one: flag 1 is the friend's message, any other the owner's.
void set_one_to_one_sender(long long uin, long long friendId, mqq_msg_detail &record)
{
    record.senderUinText = std::to_string(record.flag == FROM_OTHER_SIDE ? friendId : uin);
}

void set_group_sender(long long uin, int64_t sender, mqq_msg_detail &record)
{
    record.senderUin = sender;
    record.flag = sender != uin ? FROM_OTHER_SIDE : FROM_OWNER;
}

std::string table(const char *prefix, long long number)
{
    return mqq_sql::quoted(prefix + std::to_string(number));
}

// The deleted messages of one conversation: the index rows of the documents
// listed as deleted, oldest first.
std::string deleted_sql(const std::string &columns, const std::string &deleted, const std::string &index,
                        long long conversation)
{
    const std::string deletedTable = "tb_delete_" + deleted;
    const std::string indexTable = "tb_Index_" + index + "_content";
    return "select " + columns + " from " + deletedTable + " INNER JOIN " + indexTable + " ON " + deletedTable +
           ".docid = " + indexTable + ".docid where c8conversationUin='" + std::to_string(conversation) +
           "' order by c2time asc";
}

} // namespace

int data_filter::get_mqq_friend_records(std::string path, long long uin, long long friendId,
                                        std::vector<mqq_msg_detail> &records, const std::string &walPath)
{
    const std::string sql = "select  uin, time, type, flag, content, picUrl from " + table("tb_c2cMsg_", friendId);
    return read_records({path, walPath}, sql, false, [&](const ResultSet &rows, unsigned row, mqq_msg_detail &record) {
        record.time = mqq_sql::real_cell(rows, row, "time").value_or(0);
        record.msgType = int32_or_zero(rows, row, "type");
        record.flag = int32_or_zero(rows, row, "flag");
        record.content = text_or_empty(rows, row, "content");
        record.picUrl = text_or_empty(rows, row, "picUrl");
        set_one_to_one_sender(uin, friendId, record);
        return true;
    }, records);
}

int data_filter::get_mqq_group_records(std::string path, long long uin, long long groupId,
                                       std::vector<mqq_msg_detail> &records, const std::string &walPath)
{
    const std::string sql =
        "select  SendUin, MsgTime, sMsgType, strMsg, nickName, picUrl  from " + table("tb_TroopMsg_", groupId);
    return read_records({path, walPath}, sql, false, [&](const ResultSet &rows, unsigned row, mqq_msg_detail &record) {
        const auto sender = mqq_sql::integer_cell(rows, row, "SendUin");
        if (!sender)
            return false;
        set_group_sender(uin, *sender, record);
        record.msgTime = mqq_sql::integer_cell(rows, row, "MsgTime").value_or(0);
        record.msgType = int32_or_zero(rows, row, "sMsgType");
        record.content = text_or_empty(rows, row, "strMsg");
        record.nickName = text_or_empty(rows, row, "nickName");
        record.picUrl = text_or_empty(rows, row, "picUrl");
        return true;
    }, records);
}

int data_filter::get_mqq_friend_delete_records(std::string path, long long uin, long long friendId,
                                               std::vector<mqq_msg_detail> &records, const std::string &walPath)
{
    const std::string sql = deleted_sql("c1uin, c2time, c3type, c4flag, c7content", "c2cMsg", "c2cMsg", friendId);
    return read_records({path, walPath}, sql, true, [&](const ResultSet &rows, unsigned row, mqq_msg_detail &record) {
        record.msgTime = mqq_sql::integer_cell(rows, row, "c2time").value_or(0);
        record.msgType = int32_or_zero(rows, row, "c3type");
        record.flag = int32_or_zero(rows, row, "c4flag");
        record.content = text_or_empty(rows, row, "c7content");
        set_one_to_one_sender(uin, friendId, record);
        return true;
    }, records);
}

int data_filter::get_mqq_group_delete_records(std::string path, long long uin, long long groupId,
                                              std::vector<mqq_msg_detail> &records, const std::string &walPath)
{
    const std::string sql =
        deleted_sql("c1uin, c2time, c3type, c5nickName, c7content", "TroopMsg", "TroopMsg", groupId);
    return read_records({path, walPath}, sql, true, [&](const ResultSet &rows, unsigned row, mqq_msg_detail &record) {
        set_group_sender(uin, mqq_sql::number_of(text_or_empty(rows, row, "c1uin")), record);
        record.msgTime = mqq_sql::integer_cell(rows, row, "c2time").value_or(0);
        record.msgType = int32_or_zero(rows, row, "c3type");
        record.nickName = text_or_empty(rows, row, "c5nickName");
        record.content = text_or_empty(rows, row, "c7content");
        return true;
    }, records);
}
