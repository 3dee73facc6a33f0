#include "data_filter.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>

#include "common/Incident.h"
#include "SwContract.h"
#include "reader_database.h"
#include "common/TimeText.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"
#include "sqlite/SqliteConnection.h"

using quelt::common::Incident;
using quelt::common::TimeText;
using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::baseapi::SqliteConnection;

namespace {

// The result database carries no encryption; the key statement changes nothing.
const char *const WCHAT_DB_KEY = "20150629";
const unsigned int MAX_FRIEND_ROWS = 100000;
const unsigned int MAX_LOST_MSG_ROWS = 100000;
const int32_t NULL_CHAT_TYPE = 1;
const int32_t NULL_CHAT_DES = 2;
const int64_t LOW_BYTE = 0xFF;

// The queries select whole tables in column order: the cells of a row come in
// the order of the column enums.
enum FriendColumn {
    F_RC_FRIEND_ID, F_VALID_FLAG, F_OBTAIN_WAY, F_WC_FRIEND, F_DEDUCE_FRIEND_TYPE, F_USR_NAME, F_NICK_NAME,
    F_MOBILE_PHONE, F_SEX, F_FULL_PY, F_LAST_CHAT_TIME, F_HEAD_IMG_URL, F_HEAD_IMG_HD_URL, F_CON_REMARK,
    F_CHAT_NUM, F_RC_CHAT_NUM, F_COUNTRY, F_PROVINCE, F_CITY, F_SIGN
};
static_assert(F_SIGN + 1 == std::size(swcontract::FRIEND_COLUMNS), "one enumerator a column");
const std::string SQL_ALL_FRIENDS = "SELECT " + swcontract::selectList(swcontract::FRIEND_TABLE) + " FROM WC_Friend";

enum LostColumn {
    L_RC_CHAT_ID, L_VALID_FLAG, L_OBTAIN_WAY, L_PAGE_NUMBER, L_TAGGED_USER_NAME, L_FROM_USER_NAME, L_TABLE_VER,
    L_MES_LOCAL_ID, L_MES_SVR_ID, L_CREATED, L_MESSAGE, L_STATUS, L_IMG_STATUS, L_TYPE, L_DES
};
static_assert(L_DES + 1 == std::size(swcontract::LOST_CHAT_COLUMNS), "one enumerator a column");
const std::string SQL_LOST_MSGS = "SELECT " + swcontract::selectList(swcontract::LOST_CHAT_TABLE) +
                                  " FROM WC_LostFriendChat ORDER BY WC_LostFriendChat.created ASC";

// The chat's link to its contact, then the message without the chat again.
enum ChatColumn {
    C_RC_CHAT_ID, C_RC_FRIEND_ID, C_DEDUCE_TYPE, C_VALID_FLAG, C_OBTAIN_WAY, C_CREATE_TIME, C_MESSAGE, C_STATUS,
    C_IMG_STATUS, C_TYPE, C_TAGGED_USER_NAME, C_DES, C_MES_LOCAL_ID
};
static_assert(C_MES_LOCAL_ID + 1 ==
                  std::size(swcontract::CHAT_ROOM_COLUMNS) + std::size(swcontract::CHAT_COLUMNS) - 1,
              "one enumerator a column");
const std::string SQL_FRIEND_RECORDS = "SELECT " + swcontract::selectList(swcontract::CHAT_ROOM_TABLE) + ", " +
                                       swcontract::selectList(swcontract::CHAT_TABLE, 1) +
                                       " FROM WC_Chat INNER JOIN WC_ChatRoom ON WC_ChatRoom.rcChatId = "
                                       "WC_Chat.rcChatId WHERE WC_ChatRoom.rcFriendId = ";
const char *const SQL_FRIEND_RECORDS_END = "' ORDER BY createTime ASC";
const char *const SQL_FRIEND_LIVE_RECORDS_END = "' and WC_Chat.obtainWay=1 ORDER BY createTime ASC";

// The number of the result tables that the database holds.
std::string result_tables_sql()
{
    std::string names;
    for (const swcontract::Table *table : swcontract::RESULT_TABLES)
        names += std::string(names.empty() ? "'" : ", '") + table->name + "'";
    return "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN (" + names + ")";
}

// Opens, keys and queries the result database, then hands every row to take;
// the Incident code of the first failed step, or 0. A database that is not
// there is not made: opening it would leave an empty file where sw writes.
int64_t read_rows(const std::string &path, unsigned int maxRows, const std::string &sql,
                  const std::function<void(const ResultSet::Row &)> &take)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return Incident::FAIL_GENERAL;
    Incident incident;
    const auto db = SqliteConnection::openReadWrite(path, incident);
    if (!incident.succeeded())
        return incident.getCode();
    SqliteAssistant::decryptDatabase(db.get(), WCHAT_DB_KEY, incident);
    if (!incident.succeeded())
        return incident.getCode();
    ResultSet rows;
    SqliteAssistant::query(db.get(), maxRows, sql, rows, incident);
    if (!incident.succeeded())
        return incident.getCode();
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i)
        take(rows.getRowRef(i));
    return Incident::SUCCEEDED;
}

int64_t integer_of(const ColValue &cell, int64_t fallback = 0)
{
    return cell.isInteger() ? cell.getIntegerValue() : fallback;
}

int32_t int32_of(const ColValue &cell, int64_t fallback = 0)
{
    return static_cast<int32_t>(integer_of(cell, fallback));
}

int8_t low_byte_of(const ColValue &cell)
{
    return static_cast<int8_t>(integer_of(cell) & LOW_BYTE);
}

std::string text_of(const ColValue &cell)
{
    return cell.isText() ? cell.getTextValue() : std::string();
}

void take_friend(const ResultSet::Row &row, std::map<int, wc_friend_detail> &friends)
{
    if (!row[F_RC_FRIEND_ID]->isInteger())
        return;
    wc_friend_detail contact;
    contact.rcFriendId = int32_of(*row[F_RC_FRIEND_ID]);
    contact.validFlag = integer_of(*row[F_VALID_FLAG]);
    contact.obtainWay = int32_of(*row[F_OBTAIN_WAY]);
    contact.wcFriend = int32_of(*row[F_WC_FRIEND]);
    contact.deduceFriendType = int32_of(*row[F_DEDUCE_FRIEND_TYPE]);
    contact.usrName = text_of(*row[F_USR_NAME]);
    contact.nickName = text_of(*row[F_NICK_NAME]);
    if (contact.nickName.empty())
        return;
    contact.mobilePhone = text_of(*row[F_MOBILE_PHONE]);
    contact.sex = int32_of(*row[F_SEX]);
    contact.fullPY = text_of(*row[F_FULL_PY]);
    contact.lastChatTime = integer_of(*row[F_LAST_CHAT_TIME]);
    contact.conRemark = text_of(*row[F_CON_REMARK]);
    contact.headImgUrl = text_of(*row[F_HEAD_IMG_URL]);
    contact.headImgHDUrl = text_of(*row[F_HEAD_IMG_HD_URL]);
    contact.chatNum = int32_of(*row[F_CHAT_NUM]);
    contact.rcChatNum = int32_of(*row[F_RC_CHAT_NUM]);
    contact.country = text_of(*row[F_COUNTRY]);
    contact.province = text_of(*row[F_PROVINCE]);
    contact.city = text_of(*row[F_CITY]);
    contact.sign = text_of(*row[F_SIGN]);
    if (contact.lastChatTime > 0)
        contact.lastChatTimeText = TimeText::of(data_filter::utc8_seconds(contact.lastChatTime), TimeText::UTC);
    friends[contact.rcFriendId] = std::move(contact);
}

void take_lost_msg(const ResultSet::Row &row, std::vector<wc_lost_friend_msg> &msgs)
{
    if (row[L_PAGE_NUMBER]->isNull())
        return;
    wc_lost_friend_msg msg;
    msg.rcChatId = int32_of(*row[L_RC_CHAT_ID]);
    msg.validFlag = integer_of(*row[L_VALID_FLAG]);
    msg.obtainWay = low_byte_of(*row[L_OBTAIN_WAY]);
    msg.pageNumber = int32_of(*row[L_PAGE_NUMBER]);
    msg.created = text_of(*row[L_CREATED]);
    msg.fromUserName = text_of(*row[L_FROM_USER_NAME]);
    msg.taggedUserName = text_of(*row[L_TAGGED_USER_NAME]);
    msg.mesLocalId = int32_of(*row[L_MES_LOCAL_ID]);
    msg.message = text_of(*row[L_MESSAGE]);
    msg.status = int32_of(*row[L_STATUS]);
    msg.imgStatus = int32_of(*row[L_IMG_STATUS]);
    msg.type = int32_of(*row[L_TYPE]);
    msg.des = int32_of(*row[L_DES]);
    msgs.push_back(std::move(msg));
}

void take_chat_record(const ResultSet::Row &row, std::vector<wc_msg_detail> &records)
{
    if (!row[C_RC_FRIEND_ID]->isInteger())
        return;
    wc_msg_detail record;
    record.rcFriendId = int32_of(*row[C_RC_FRIEND_ID]);
    record.deduceType = low_byte_of(*row[C_DEDUCE_TYPE]);
    record.rcChatId = int32_of(*row[C_RC_CHAT_ID]);
    record.validFlag = integer_of(*row[C_VALID_FLAG]);
    record.obtainWay = low_byte_of(*row[C_OBTAIN_WAY]);
    if (row[C_CREATE_TIME]->isInteger())
        record.createTime = data_filter::utc8_seconds(row[C_CREATE_TIME]->getIntegerValue());
    record.message = text_of(*row[C_MESSAGE]);
    record.taggedUserName = text_of(*row[C_TAGGED_USER_NAME]);
    record.status = int32_of(*row[C_STATUS]);
    record.imgStatus = int32_of(*row[C_IMG_STATUS]);
    record.type = row[C_TYPE]->isNull() ? NULL_CHAT_TYPE : int32_of(*row[C_TYPE]);
    record.mesLocalId = int32_of(*row[C_MES_LOCAL_ID]);
    record.des = row[C_DES]->isNull() ? NULL_CHAT_DES : int32_of(*row[C_DES]);
    records.push_back(std::move(record));
}

} // namespace

int64_t data_filter::get_wchat_allfriends(std::string dbPath, std::map<int, wc_friend_detail> &friends)
{
    return read_rows(dbPath, MAX_FRIEND_ROWS, SQL_ALL_FRIENDS,
                     [&friends](const ResultSet::Row &row) { take_friend(row, friends); });
}

int64_t data_filter::get_wchat_lostfriendmsgs(std::string dbPath, std::vector<wc_lost_friend_msg> &msgs)
{
    return read_rows(dbPath, MAX_LOST_MSG_ROWS, SQL_LOST_MSGS,
                     [&msgs](const ResultSet::Row &row) { take_lost_msg(row, msgs); });
}

int64_t data_filter::get_wchat_friend_records(std::string dbPath, int contactId, std::vector<wc_msg_detail> &records,
                                              bool liveOnly)
{
    const std::string sql = SQL_FRIEND_RECORDS + "'" + std::to_string(contactId) +
                            (liveOnly ? SQL_FRIEND_LIVE_RECORDS_END : SQL_FRIEND_RECORDS_END);
    return read_rows(dbPath, commom::details::MAX_ROWS, sql,
                     [&records](const ResultSet::Row &row) { take_chat_record(row, records); });
}

bool data_filter::has_wchat_tables(std::string dbPath)
{
    long long tables = 0;
    const int64_t code = read_rows(dbPath, 1, result_tables_sql(),
                                   [&tables](const ResultSet::Row &row) { tables = integer_of(*row[0]); });
    return code == Incident::SUCCEEDED && tables == static_cast<long long>(std::size(swcontract::RESULT_TABLES));
}

int64_t data_filter::utc8_seconds(int64_t unixSeconds)
{
    if (unixSeconds > std::numeric_limits<int64_t>::max() - TimeText::DISPLAY_OFFSET)
        return std::numeric_limits<int64_t>::max();
    return unixSeconds + TimeText::DISPLAY_OFFSET;
}
