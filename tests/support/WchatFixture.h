#ifndef LOOMFIX_TESTS_WCHATFIXTURE_H
#define LOOMFIX_TESTS_WCHATFIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "BackupBuilder.h"
#include "SqliteFixture.h"

namespace testsupport {

extern const char *const WCHAT_DOMAIN;

// Protocol-buffers wire format, written field by field.
class ProtoWriter {
public:
    ProtoWriter &varint(unsigned field, uint64_t value);
    ProtoWriter &bytes(unsigned field, const std::string &value);
    // A raw byte, for tags of other wire types and damaged files.
    ProtoWriter &raw(const std::string &bytes);
    const std::string &data() const { return data_; }

    static std::string varintBytes(uint64_t value);

private:
    std::string data_;
};

// A session-cache file as WeChat writes it: a leading message field and a
// version varint, then the record's fields with the partner's user name in
// field 8 and the text in field 11.
std::string sessionCacheFile(const std::string &usrName, const std::string &content);

// The identity of a WeChat account as its settings archive holds it.
struct WchatIdentity {
    std::string usrName;
    std::string nickName;
    std::string mobilePhone;
    std::string extraText;
    std::string headImgUrl; // left out of the archive when empty
};

// A settings archive (binary property list of a keyed archive) holding the
// identity at the string positions WeChat uses; strings is how many strings
// the object array holds in all (at least 12 to reach extraText).
std::string wchatSettingsArchive(const WchatIdentity &identity, unsigned strings = 14);

// The main and contact databases of an account, shaped as phones hold them.
std::string wchatMainDatabase();
std::string wchatContactDatabase();

// The tables sw leaves in its result database.
extern const std::string WCHAT_RESULT_SCHEMA;

// Rows of a result database; a column left out of a row is NULL.
struct WchatFriendRow {
    SqlValue rcFriendId;
    SqlValue usrName;
    SqlValue nickName;
    SqlValue chatNum;
    SqlValue rcChatNum;
    SqlValue lastChatTime;
    SqlValue fullPY;
    SqlValue sign;
};
void addWchatFriend(SqliteFixture &db, const WchatFriendRow &row);
void addWchatChat(SqliteFixture &db, long long rcFriendId, long long rcChatId, SqlValue createTime,
                  SqlValue obtainWay, const std::string &message, SqlValue type = SqlValue::of(1LL),
                  SqlValue des = SqlValue::of(0LL));
// One WC_Chat row with its WC_ChatRoom link, every column chosen.
struct WchatMessageRow {
    long long rcFriendId = 0;
    long long rcChatId = 0;
    long long createTime = 0; // Unix seconds
    long long obtainWay = 1;
    std::string message;
    long long type = 1;
    long long des = 0;
    std::string taggedUserName;
    long long mesLocalId = 0;
};
void addWchatMessage(SqliteFixture &db, const WchatMessageRow &row);
void addWchatLostMessage(SqliteFixture &db, SqlValue pageNumber, SqlValue created, const std::string &message,
                         SqlValue type = SqlValue::null(), SqlValue des = SqlValue::null());

// One account folder of the WeChat domain: "Documents/" and 32 hexadecimal digits.
std::string wchatAccountKey(char digit);

// Adds an account's files to a backup: MM.sqlite, WCDB_Contact.sqlite, the
// settings archive, session.db and one session-cache file per entry of
// sessions (user name, text).
void addWchatAccount(BackupBuilder &builder, const std::string &key, const WchatIdentity &identity,
                     const std::vector<std::pair<std::string, std::string>> &sessions);

} // namespace testsupport

#endif
