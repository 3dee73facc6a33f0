#include "WeChatFixture.h"

#include "ContactBook.h"
#include "SqliteFixture.h"
#include "SwContract.h"

using testsupport::SqlRow;
using testsupport::SqlValue;
using testsupport::SqliteFixture;

namespace swtest {

const char *const WeChatAccountFixture::FRIEND = "wxid_alice01";
const char *const WeChatAccountFixture::ROOM = "5566778899@chatroom";
const char *const WeChatAccountFixture::OFFICIAL = "gh_news";
const char *const WeChatAccountFixture::MEMBER = "wxid_bob0002";
const char *const WeChatAccountFixture::STRANGER = "wxid_stranger";
const char *const WeChatAccountFixture::NOBODY = "wxid_nobody";
const char *const WeChatAccountFixture::DROPPED = "wxid_carol03";

namespace {

const unsigned PAGE_SIZE = 4096;
const long long FIRST_TIME = 1600000000;
const int TEXT = 1;
const int SYSTEM = 10000;
const long long SENDING = 1;
const long long DELIVERED = 2;
const int SENT_LATE = 6;

// What the friends say, in turn; each chat has its own topic, so that no two
// chats hold the same text.
const char *const LINES[] = {"在吗？",           "周末一起去爬山吧",     "好呀，几点出发？", "早上八点，地铁站见",
                             "记得带水和防晒霜", "收到，明天见",         "路上堵车，晚十分钟", "没事，我们等你",
                             "今天天气真好",     "下次再约，路上小心！"};
const size_t LINE_COUNT = sizeof LINES / sizeof LINES[0];

// Messages 7 and 9 of a chat are longer than a page: at least this many
// characters.
const size_t LONG_MESSAGE_CHARACTERS = 6000;

size_t characterCount(const std::string &utf8)
{
    size_t count = 0;
    for (char byte : utf8)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// A long message as a friend writes one: the chat's lines one after another,
// from the seed's line on, to at least the given number of characters.
std::string longMessage(size_t characters, size_t seed)
{
    std::string text;
    size_t count = 0;
    for (size_t line = seed; count < characters; ++line) {
        const std::string next = LINES[line % LINE_COUNT];
        text += next;
        count += characterCount(next);
    }
    return text;
}

const char *topicOf(const std::string &userName)
{
    if (userName == WeChatAccountFixture::FRIEND)
        return "爬山";
    if (userName == WeChatAccountFixture::ROOM)
        return "聚餐";
    if (userName == WeChatAccountFixture::STRANGER)
        return "快递";
    if (userName == WeChatAccountFixture::NOBODY)
        return "租房";
    return "旧事";
}

std::string varint(unsigned long long value)
{
    std::string out;
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        out += static_cast<char>(value ? byte | 0x80 : byte);
    } while (value);
    return out;
}

SqlRow chatRow(const FixtureMessage &m, long long serverId, long long status)
{
    return {SqlValue::of(1LL),
            SqlValue::null(),
            SqlValue::of(serverId),
            SqlValue::of(m.createTime),
            SqlValue::text(m.text),
            SqlValue::of(status),
            SqlValue::of(0LL),
            SqlValue::of(static_cast<long long>(m.type)),
            SqlValue::of(static_cast<long long>(m.des))};
}

// Writes count messages into the user's chat table, a minute apart, and
// deletes every third one; in a chat room the member's messages begin with
// the member's user name. Messages 7 and 9 are longer than a page.
FixtureChat fillChat(SqliteFixture &db, const std::string &userName, int count, bool chatRoom, long long &clock,
                     long long &serverId)
{
    FixtureChat chat{userName, {}, {}, {}};
    const std::string table = chatTableOf(userName);
    db.exec(createChatTable(table));
    std::vector<std::pair<long long, FixtureMessage>> written;
    for (int i = 0; i < count; ++i) {
        int des = i % 2;
        std::string text = std::string("关于") + topicOf(userName) + "的第" + std::to_string(i) + "条：" +
                           LINES[static_cast<size_t>(i) % LINE_COUNT];
        if (i == 7 || i == 9)
            text += longMessage(LONG_MESSAGE_CHARACTERS, static_cast<size_t>(i)); // spills to overflow pages
        if (chatRoom && des == 1)
            text = std::string(WeChatAccountFixture::MEMBER) + ":\n" + text;
        FixtureMessage message{clock += 60, text, i == 5 ? SYSTEM : TEXT, des};
        written.emplace_back(db.insert(table, chatRow(message, i == SENT_LATE ? 0 : ++serverId, i == SENT_LATE ? SENDING : DELIVERED)),
                             message);
    }
    // As a sent message is: written before the server has its id, given the
    // id later, which moves the row and leaves its first copy behind.
    db.exec("UPDATE " + table + " SET MesSvrID = " + std::to_string(++serverId) + ", Status = " +
            std::to_string(DELIVERED) + " WHERE MesLocalID = " + std::to_string(written[SENT_LATE].first));
    for (size_t i = 0; i < written.size(); ++i) {
        if (i % 3 == 1) {
            db.erase(table, written[i].first);
            (written[i].second.text.size() > PAGE_SIZE ? chat.spilled : chat.deleted).push_back(written[i].second);
        } else {
            chat.live.push_back(written[i].second);
        }
    }
    return chat;
}

void writeContacts(const std::string &path)
{
    SqliteFixture db(path, PAGE_SIZE);
    db.exec("CREATE TABLE Friend (userName TEXT PRIMARY KEY, type INTEGER DEFAULT 0, certificationFlag INTEGER "
            "DEFAULT 0, imgStatus INTEGER DEFAULT 0, encodeUserName TEXT, dbContactLocal BLOB, dbContactOther BLOB, "
            "dbContactRemark BLOB, dbContactHeadImage BLOB, dbContactProfile BLOB, dbContactSocial BLOB, "
            "dbContactChatRoom BLOB, dbContactBrand BLOB)");
    struct Person {
        const char *user, *nick, *remark, *pinyin, *head;
    };
    const Person people[] = {
        {WeChatAccountFixture::FRIEND, "李雷", "", "lilei", "http://head.example/alice/132"},
        {WeChatAccountFixture::ROOM, "周末群", "", "zhoumoqun", ""},
        {WeChatAccountFixture::OFFICIAL, "每日新闻", "", "meirixinwen", ""},
        {WeChatAccountFixture::MEMBER, "韩梅梅", "梅梅", "hanmeimei", "http://head.example/bob/132"},
        {WeChatAccountFixture::DROPPED, "王芳", "", "wangfang", ""},
    };
    const std::string sexFemale("\x08\x02", 2);
    for (const Person &p : people) {
        SqlRow row(13, SqlValue::null());
        row[0] = SqlValue::text(p.user);
        row[1] = SqlValue::of(3LL);
        row[7] = SqlValue::blob(protoMessage({{1, p.nick}, {3, p.remark}, {5, p.pinyin}}));
        row[8] = SqlValue::blob(protoMessage({{2, p.head}, {3, std::string(p.head) + "/0"}}));
        row[9] = SqlValue::blob(sexFemale + protoMessage({{2, "CN"}, {4, "Shanghai"}, {5, "生活明朗，万物可爱"}}));
        db.insert("Friend", row);
    }
    db.close();
}

void writeIndex(const std::string &path)
{
    SqliteFixture db(path, PAGE_SIZE);
    db.exec("CREATE TABLE fts_username_id (UsrName TEXT NOT NULL, usernameid INTEGER PRIMARY KEY)");
    db.insert("fts_username_id", {SqlValue::text(WeChatAccountFixture::STRANGER), SqlValue::null()});
    db.close();
}

} // namespace

WeChatAccountFixture::WeChatAccountFixture(const std::string &folder)
{
    writeContacts(folder + "/" + swcontract::CONTACT_DB);
    writeIndex(folder + "/" + swcontract::INDEX_DB);
    SqliteFixture db(folder + "/" + swcontract::MESSAGE_DB, PAGE_SIZE);
    long long clock = FIRST_TIME;
    long long serverId = 1000;
    chats.push_back(fillChat(db, FRIEND, 60, false, clock, serverId));
    chats.push_back(fillChat(db, ROOM, 40, true, clock, serverId));
    chats.push_back(fillChat(db, STRANGER, 6, false, clock, serverId));
    chats.push_back(fillChat(db, NOBODY, 6, false, clock, serverId));
    // A chat deleted as a whole: its table is dropped and its pages freed.
    FixtureChat gone = fillChat(db, DROPPED, 50, false, clock, serverId);
    dropped = gone.live;
    dropped.insert(dropped.end(), gone.deleted.begin(), gone.deleted.end());
    db.exec("DROP TABLE " + chatTableOf(DROPPED));
    db.close();
}

std::string chatTableOf(const std::string &userName)
{
    return "Chat_" + sw::md5Hex(userName);
}

std::string createChatTable(const std::string &name)
{
    return "CREATE TABLE " + name + " (TableVer INTEGER DEFAULT 1, MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "MesSvrID INTEGER DEFAULT 0, CreateTime INTEGER DEFAULT 0, Message TEXT, "
                                    "Status INTEGER DEFAULT 0, ImgStatus INTEGER DEFAULT 0, Type INTEGER, Des INTEGER)";
}

std::string protoMessage(const std::vector<std::pair<unsigned, std::string>> &fields)
{
    std::string out;
    for (const auto &field : fields)
        out += varint(field.first << 3 | 2) + varint(field.second.size()) + field.second;
    return out;
}

} // namespace swtest
