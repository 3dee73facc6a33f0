/*
 * Builds the contents of a WeChat account folder in memory: session files in protocol-buffers wire
 * format, a keyed settings archive and small SQLite databases, which addWchatAccount hands to a
 * backup builder under one account key. A second group of functions fills a result database
 * instead, one row or a linked pair at a time, with table names and schema taken from swcontract.
 * The rows are given by position, so the order of values in each insert has to follow the columns
 * of its table.
 */
#include "WchatFixture.h"

#include <plist/plist.h>

#include "ReaderFixtures.h"
#include "SwContract.h"

namespace testsupport {

const char *const WCHAT_DOMAIN = "AppDomain-com.tencent.xin";

namespace {
// The wire type fills the low three bits of a tag, the field number the bits above.
const unsigned WIRE_VARINT = 0;
const unsigned WIRE_LENGTH_DELIMITED = 2;
} // namespace

std::string ProtoWriter::varintBytes(uint64_t value)
{
    std::string out;
    // The body runs at least once, so 0 still gives one byte.
    do {
        const unsigned low = value & 0x7F;
        // Shifted before the byte is written, because the high bit says whether more follows. For
        // 300, the low seven bits are 0x2C and 2 remains, giving 0xAC; then 0x02 ends it.
        value >>= 7;
        out += static_cast<char>(low | (value ? 0x80 : 0));
    } while (value);
    return out;
}

ProtoWriter &ProtoWriter::varint(unsigned field, uint64_t value)
{
    // The tag is written as a single byte, which holds field numbers up to 15. Field 10 gives 10
    // << 3 | 0 = 0x50.
    data_ += static_cast<char>(field << 3 | WIRE_VARINT);
    data_ += varintBytes(value);
    return *this;
}

ProtoWriter &ProtoWriter::bytes(unsigned field, const std::string &value)
{
    // Field 11 gives 11 << 3 | 2 = 0x5A. A nested message is written the same way, by passing the
    // data() of another writer as the value.
    data_ += static_cast<char>(field << 3 | WIRE_LENGTH_DELIMITED);
    data_ += varintBytes(value.size());
    data_ += value;
    return *this;
}

ProtoWriter &ProtoWriter::raw(const std::string &bytes)
{
    data_ += bytes;
    return *this;
}

std::string sessionCacheFile(const std::string &usrName, const std::string &content)
{
    // Fields 1 and 2 occur twice, first in the lead and then in the record, so a reader cannot
    // treat the file as one message with unique fields. The lead comes out as 0A 02 08 2A, then 10
    // 01. The writer is a temporary, and its data is copied into the result before it goes.
    return ProtoWriter()
        .bytes(1, ProtoWriter().varint(1, 42).data())
        .varint(2, 1)
        .varint(1, 1700000000)
        .varint(2, 3)
        .bytes(8, usrName)
        .bytes(9, "aux")
        .varint(10, 1)
        .bytes(11, content)
        .data();
}

std::string wchatSettingsArchive(const WchatIdentity &identity, unsigned strings)
{
    plist_t objects = plist_new_array();
    for (unsigned position = 0; position < strings; ++position) {
        // Positions without a meaning of their own get a filler such as "s5", so a reader that is
        // off by one finds a recognizable wrong text. Empty identity fields are still written and
        // keep the later positions in place.
        std::string text = "s" + std::to_string(position);
        if (position == 0)
            text = "$null";
        else if (position == 1)
            text = identity.usrName;
        else if (position == 2)
            text = identity.nickName;
        else if (position == 4)
            text = identity.mobilePhone;
        else if (position == 11)
            text = identity.extraText;
        plist_array_append_item(objects, plist_new_string(text.c_str()));
        // Puts an object that is no string among the strings, so positions and array indexes part
        // from here on: mobilePhone is string 4 but object 5, extraText string 11 but object 12.
        if (position == 3) {
            plist_t classDict = plist_new_dict();
            plist_dict_set_item(classDict, "$classname", plist_new_string("CSetting"));
            plist_array_append_item(objects, classDict);
        }
    }
    // Comes after all counted strings: with the default of 14, it is string 14 and object 15.
    if (!identity.headImgUrl.empty())
        plist_array_append_item(objects, plist_new_string(identity.headImgUrl.c_str()));
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    // The root now owns the array, so freeing the root at the end frees the whole tree.
    plist_dict_set_item(root, "$objects", objects);
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Built with the length, since a binary property list contains zero bytes.
    std::string archive(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return archive;
}

std::string wchatMainDatabase()
{
    // Holds a single message. MesLocalID is left to SQLite, which gives 1 to the first row, and
    // the other columns not named take their defaults.
    return databaseBytes("CREATE TABLE Chat_5f1d7a84db00d2fce00b31a7fc73224f (TableVer INTEGER DEFAULT 1, MesLocalID "
                         "INTEGER PRIMARY KEY AUTOINCREMENT, MesSvrID INTEGER DEFAULT 0, CreateTime INTEGER DEFAULT "
                         "0, Message TEXT, Status INTEGER DEFAULT 0, ImgStatus INTEGER DEFAULT 0, Type INTEGER, Des "
                         "INTEGER);"
                         "INSERT INTO Chat_5f1d7a84db00d2fce00b31a7fc73224f (CreateTime, Message, Type, Des) VALUES "
                         "(1700000000, 'hello', 1, 0);");
}

std::string wchatContactDatabase()
{
    // The one contact has only a name and a type; its blob columns are NULL and its flags 0.
    return databaseBytes("CREATE TABLE Friend (userName TEXT PRIMARY KEY, type INTEGER DEFAULT 0, certificationFlag "
                         "INTEGER DEFAULT 0, imgStatus INTEGER DEFAULT 0, encodeUserName TEXT, dbContactLocal BLOB, "
                         "dbContactOther BLOB, dbContactRemark BLOB, dbContactHeadImage BLOB);"
                         "INSERT INTO Friend (userName, type) VALUES ('wxid_friend1', 3);");
}

namespace {
// Unkeyed, so that a fixture may link one chat more than once.
std::string unkeyedResultSchema()
{
    // Built from the table list in swcontract, so a table added there enters the fixtures without
    // a change here.
    std::string schema;
    for (const swcontract::Table *table : swcontract::RESULT_TABLES)
        schema += swcontract::createTableSql(*table, false);
    return schema;
}
} // namespace

// Filled while the program starts, so the initializer of a global in another source file must not
// rely on it.
const std::string WCHAT_RESULT_SCHEMA = unkeyedResultSchema();

void addWchatFriend(SqliteFixture &db, const WchatFriendRow &row)
{
    // Stands for the columns that WchatFriendRow gives no way to set.
    const SqlValue null;
    db.insert(swcontract::FRIEND_TABLE.name, {row.rcFriendId, SqlValue::of(1LL), SqlValue::of(1LL), SqlValue::of(1LL),
                            SqlValue::of(0LL), row.usrName, row.nickName, null, SqlValue::of(1LL), row.fullPY,
                            row.lastChatTime, SqlValue::text("http://wx.qlogo.cn/mmhead/abc/0"), null, null,
                            row.chatNum, row.rcChatNum, null, null, null, row.sign});
}

void addWchatChat(SqliteFixture &db, long long rcFriendId, long long rcChatId, SqlValue createTime,
                  SqlValue obtainWay, const std::string &message, SqlValue type, SqlValue des)
{
    // Each call adds the link as well as the message, so calling twice with one rcChatId gives two
    // rows in both tables.
    db.insert(swcontract::CHAT_ROOM_TABLE.name, {SqlValue::of(rcChatId), SqlValue::of(rcFriendId), SqlValue::of(0x101LL)});
    db.insert(swcontract::CHAT_TABLE.name, {SqlValue::of(rcChatId), SqlValue::of(1LL), obtainWay, createTime, SqlValue::text(message),
                          SqlValue::of(2LL), SqlValue::of(0LL), type, SqlValue::text(""), des,
                          SqlValue::of(rcChatId * 10)});
}

void addWchatMessage(SqliteFixture &db, const WchatMessageRow &row)
{
    // Writes the same two rows as addWchatChat, but from plain numbers and strings, so none of
    // these columns can be NULL here. The last id is the caller's and is not derived from
    // rcChatId.
    db.insert(swcontract::CHAT_ROOM_TABLE.name, {SqlValue::of(row.rcChatId), SqlValue::of(row.rcFriendId), SqlValue::of(0x101LL)});
    db.insert(swcontract::CHAT_TABLE.name, {SqlValue::of(row.rcChatId), SqlValue::of(1LL), SqlValue::of(row.obtainWay),
                          SqlValue::of(row.createTime), SqlValue::text(row.message), SqlValue::of(2LL),
                          SqlValue::of(0LL), SqlValue::of(row.type), SqlValue::text(row.taggedUserName),
                          SqlValue::of(row.des), SqlValue::of(row.mesLocalId)});
}

void addWchatLostMessage(SqliteFixture &db, SqlValue pageNumber, SqlValue created, const std::string &message,
                         SqlValue type, SqlValue des)
{
    // No link row is written, and the ids and the user name are fixed, so rows from several calls
    // differ only in the parameters.
    db.insert(swcontract::LOST_CHAT_TABLE.name, {SqlValue::of(7LL), SqlValue::of(1LL), SqlValue::of(2LL), pageNumber,
                                    SqlValue::text(""), SqlValue::text("wxid_lost"), SqlValue::of(1LL),
                                    SqlValue::of(3LL), SqlValue::of(99LL), created, SqlValue::text(message),
                                    SqlValue::of(2LL), SqlValue::of(0LL), type, des});
}

std::string wchatAccountKey(char digit)
{
    // One digit repeated 32 times, so different digits give different accounts. The digit is not
    // checked; the caller has to pass a hexadecimal one.
    return "Documents/" + std::string(32, digit);
}

void addWchatAccount(BackupBuilder &builder, const std::string &key, const WchatIdentity &identity,
                     const std::vector<std::pair<std::string, std::string>> &sessions)
{
    // The session database has its table but no rows, so the session partners appear only in the
    // cache files added below.
    builder.file(WCHAT_DOMAIN, key + "/DB/MM.sqlite", wchatMainDatabase())
        .file(WCHAT_DOMAIN, key + "/DB/WCDB_Contact.sqlite", wchatContactDatabase(), BackupBuilder::Storage::TwoLevel)
        .file(WCHAT_DOMAIN, key + "/mmsetting.archive", wchatSettingsArchive(identity))
        .file(WCHAT_DOMAIN, key + "/session/session.db", databaseBytes("CREATE TABLE SessionAbstract (UsrName TEXT);"));
    // The file name is the same for every session, so the index in the folder name keeps the paths
    // apart: data/0/a1b2c3d4, then data/1/a1b2c3d4. An empty list adds none.
    for (size_t i = 0; i < sessions.size(); ++i)
        builder.file(WCHAT_DOMAIN, key + "/session/data/" + std::to_string(i) + "/a1b2c3d4",
                     sessionCacheFile(sessions[i].first, sessions[i].second));
}

} // namespace testsupport
