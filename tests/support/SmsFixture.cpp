#include "SmsFixture.h"

#include "sqlite/SqliteAssistant.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace testsupport {

namespace {

// The message table of iOS 7 and the columns iOS 8 added to it.
const char *const IOS7_MESSAGE_COLUMNS =
    "ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT, "
    "replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, "
    "country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, "
    "service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, "
    "date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0, "
    "is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0, "
    "is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0, is_auto_reply INTEGER DEFAULT 0, "
    "is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0, is_system_message INTEGER DEFAULT 0, "
    "is_sent INTEGER DEFAULT 0, has_dd_results INTEGER DEFAULT 0, "
    "is_service_message INTEGER DEFAULT 0, is_forward INTEGER DEFAULT 0, "
    "was_downgraded INTEGER DEFAULT 0, is_archive INTEGER DEFAULT 0, "
    "cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT, "
    "was_data_detected INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0";
const size_t IOS7_MESSAGE_COLUMN_COUNT = 38;
const char *const IOS8_MESSAGE_COLUMNS =
    ", is_audio_message INTEGER DEFAULT 0, is_played INTEGER DEFAULT 0, date_played INTEGER, "
    "item_type INTEGER DEFAULT 0, other_handle INTEGER DEFAULT 0, group_title TEXT, "
    "group_action_type INTEGER DEFAULT 0, share_status INTEGER DEFAULT 0, "
    "share_direction INTEGER DEFAULT 0, is_expirable INTEGER DEFAULT 0, "
    "expire_state INTEGER DEFAULT 0, message_action_type INTEGER DEFAULT 0, "
    "message_source INTEGER DEFAULT 0";

const long long NANOS = 1000000000LL;
const long long HOUR = 3600;
// 2001-06-01 10:00:00 and 2002-01-01 00:00:00 UTC as seconds since 2001.
const long long JUNE_2001 = 13082400;
const long long NEW_YEAR_2002 = 31536000;

SqlValue textOrNull(const std::string &text)
{
    return text.empty() ? SqlValue::null() : SqlValue::text(text);
}

SqlRow handleRow(const SmsHandleRow &h, bool personCentricId)
{
    SqlRow row{SqlValue::of(h.rowid), SqlValue::text(h.id), textOrNull(h.country),
               SqlValue::text(h.service), SqlValue::null()};
    if (personCentricId)
        row.push_back(SqlValue::null());
    return row;
}

SqlRow messageRow(const SmsMessageRow &m, const SmsDbContent &content)
{
    const SqlValue zero = SqlValue::of(0LL);
    const SqlValue null = SqlValue::null();
    bool undated = content.undated.count(m.rowid) != 0;
    auto date = [undated, &null](long long value) { return undated ? null : SqlValue::of(value); };
    const SqlValue text = content.textless.count(m.rowid) != 0 ? null : SqlValue::text(m.text);
    SqlRow row{
        SqlValue::of(m.rowid), SqlValue::text(smsGuid(m.rowid)),
        text, zero, null,
        SqlValue::of(m.handleId), null, null, null, SqlValue::of(10LL), zero,
        SqlValue::text(m.service), SqlValue::text("P:+8613700137000"),
        SqlValue::text("A1B2C3D4-0000-4000-8000-000000000001"), zero, date(m.date),
        date(m.dateRead), date(m.date), SqlValue::of(static_cast<long long>(m.isDelivered)),
        SqlValue::of(1LL), zero, SqlValue::of(static_cast<long long>(m.isFromMe)), zero, zero, zero,
        SqlValue::of(1LL), SqlValue::of(static_cast<long long>(m.isRead)), zero,
        SqlValue::of(static_cast<long long>(m.isSent)), zero, zero, zero, zero, zero, zero, null,
        zero, zero, zero, zero, zero, zero, zero, null, zero, zero, zero, zero, zero, zero, zero};
    if (content.ios7)
        row.resize(IOS7_MESSAGE_COLUMN_COUNT);
    return row;
}

std::string sampleText(unsigned i)
{
    switch (i % 4) {
    case 0: return "你好，这是第" + std::to_string(i) + "条消息";
    case 1: return "Message " + std::to_string(i) + " \xF0\x9F\x98\x80 see you";
    case 2: return "Meeting at " + std::to_string(8 + i % 10) + ":30, room " + std::to_string(i);
    default: return "收到 " + std::to_string(i) + " ok";
    }
}

} // namespace

std::string smsGuid(long long rowid)
{
    return "6F1C2B3A-0000-4000-8000-" + std::to_string(100000000000LL + rowid);
}

SmsDbContent oneLeafSmsContent()
{
    SmsDbContent content;
    content.handles = {{1, "+8613800138000", "cn", "SMS", false},
                       {2, "+8613900139000", "cn", "iMessage", false},
                       {3, "+15551234567", "us", "SMS", false}};
    for (long long i = 1; i <= 15; ++i) {
        const long long date = MARCH_2021 + i * 60;
        content.messages.push_back({i, 1 + i % 3, "message " + std::to_string(i) + ", see you at eight",
                                    i % 3 == 2 ? "iMessage" : "SMS", date, date + 30, 1, 0, 1, 0, i % 5 == 4});
    }
    return content;
}

SmsDbContent manyLeavesSmsContent(unsigned handles, unsigned messages, unsigned deletedEvery, unsigned talking)
{
    const unsigned DROPPED_ROWS = 200;
    SmsDbContent content;
    for (unsigned h = 1; h <= handles; ++h)
        content.handles.push_back({h, "+86138" + std::to_string(10000000 + h * 7919), "cn", h % 3 ? "SMS" : "iMessage",
                                   false});
    for (unsigned i = 1; i <= messages; ++i) {
        const long long handleId = 1 + i % talking;
        const long long date = MARCH_2021 + i * 3607LL;
        const bool fromMe = i % 3 == 0;
        content.messages.push_back({i, handleId, sampleText(i), handleId % 3 ? "SMS" : "iMessage", date,
                                    fromMe ? 0 : date + 45, 1, fromMe, !fromMe, fromMe, i % deletedEvery == 0});
    }
    content.droppedRows = DROPPED_ROWS;
    return content;
}

namespace {

// Adds the chats of the four talking handles: one of each, and the group
// chats of handles 1 and 2 and of 3 and 4, numbered from 1 in that order,
// the group chats first where groupsFirst says. Of the messages from rowid
// groupFrom on, every third, from that one, belongs to the group chat of its
// handle; the other messages of a handle to its own chat, those without one
// to none.
void addTalkingChats(SmsDbContent &content, long long groupFrom, bool groupsFirst)
{
    const long long TALKING = 4;
    const long long GROUPS = 2;
    const long long GROUP_EVERY = 3;
    const long long firstSingle = groupsFirst ? GROUPS + 1 : 1;
    const long long firstGroup = groupsFirst ? 1 : GROUP_A_CHAT;
    std::vector<SmsChatRow> singles;
    for (long long h = 1; h <= TALKING; ++h)
        singles.push_back({firstSingle + h - 1, content.handles[static_cast<size_t>(h - 1)].id, "", {h}, {}, {}});
    std::vector<SmsChatRow> groups{{firstGroup, "chat100000000000000001", "Group A", {1, 2}, {}, {}},
                                   {firstGroup + 1, "chat100000000000000002", "Group B", {3, 4}, {}, {}}};
    for (const SmsMessageRow &m : content.messages) {
        if (m.handleId < 1 || m.handleId > TALKING)
            continue;
        const bool group = m.rowid >= groupFrom && (m.rowid - groupFrom) % GROUP_EVERY == 0;
        SmsChatRow &chat = group ? groups[m.handleId <= 2 ? 0 : 1] : singles[static_cast<size_t>(m.handleId - 1)];
        chat.messages.push_back(m.rowid);
    }
    for (const auto *chats : groupsFirst ? std::vector<std::vector<SmsChatRow> *>{&groups, &singles}
                                         : std::vector<std::vector<SmsChatRow> *>{&singles, &groups})
        content.chats.insert(content.chats.end(), chats->begin(), chats->end());
}

} // namespace

SmsDbContent groupChatsSmsContent(unsigned handles, unsigned messages, unsigned deletedEvery, unsigned textlessEvery,
                                  unsigned pageSize)
{
    const unsigned TALKING = 4;
    // Every third message, none of them the owner's own (manyLeavesSmsContent
    // writes every third from the owner, from the third on).
    const long long GROUP_FROM = 1;
    SmsDbContent content = manyLeavesSmsContent(handles, messages, deletedEvery, TALKING);
    content.pageSize = pageSize;
    addTalkingChats(content, GROUP_FROM, false);
    for (const SmsMessageRow &m : content.messages) {
        if (textlessEvery != 0 && m.rowid % textlessEvery == 0)
            content.textless.insert(m.rowid);
    }
    return content;
}

SmsDbContent grownSampleSmsContent(unsigned handles, unsigned messages, unsigned deletedEvery, unsigned pageSize)
{
    const long long TALKING = 4;
    const unsigned DROPPED_ROWS = 200;
    const long long STEP = 3607;
    SmsDbContent content = conversationsContent();
    content.pageSize = pageSize;
    content.droppedRows = DROPPED_ROWS;
    for (unsigned h = static_cast<unsigned>(content.handles.size()) + 1; h <= handles; ++h)
        content.handles.push_back({h, "+86138" + std::to_string(10000000 + h * 7919), "cn", h % 3 ? "SMS" : "iMessage",
                                   false});
    const long long groupFrom = static_cast<long long>(content.messages.size()) + 1;
    const long long after = MARCH_2021 + 11 * HOUR;
    for (unsigned i = 1; i <= messages; ++i) {
        const long long rowid = static_cast<long long>(content.messages.size()) + 1;
        const long long handleId = 1 + i % TALKING;
        const long long date = (after + i * STEP) * NANOS + rowid;
        // Every third message is the owner's own, none of them in a group chat.
        const bool fromMe = i % 3 == 0;
        content.messages.push_back({rowid, handleId, sampleText(i), content.handles[static_cast<size_t>(handleId - 1)].service,
                                    date, fromMe ? 0 : date + 45 * NANOS, 1, fromMe, !fromMe, fromMe,
                                    i % deletedEvery == 0});
    }
    addTalkingChats(content, groupFrom, true);
    return content;
}

SmsDbContent ios7Content()
{
    const unsigned EMPTY_ROW = 5;
    const unsigned SHIFTED_COPY = 9;
    SmsDbContent content;
    content.ios7 = true;
    content.handles = {
        {1, "+8613800138000", "cn", "SMS", false},
        {2, "+8613900139000", "cn", "iMessage", false},
        {3, "10086", "cn", "SMS", false},
    };
    auto add = [&content](long long handleId, const std::string &text, long long date, bool deleted) {
        SmsMessageRow m;
        m.rowid = static_cast<long long>(content.messages.size()) + 1;
        m.handleId = handleId;
        m.text = text;
        m.service = handleId == 2 ? "iMessage" : "SMS";
        m.date = date;
        m.dateRead = date + 45;
        m.isDelivered = 1;
        m.isRead = 1;
        m.deleted = deleted;
        content.messages.push_back(m);
        return &content.messages.back();
    };
    const long long day = 86400;
    const char *const texts[] = {"早上好", "Lunch at noon?", "收到，谢谢", "Running late, sorry",
                                 "明天见", "Call me back"};
    // One page of rows, the last one live: every deleted row leaves a
    // freeblock.
    for (unsigned i = 0; i < 14; ++i) {
        long long date = MARCH_2021 - 400 * day + i * 3600LL;
        if (i == EMPTY_ROW) {
            content.undated.insert(add(42, "\xEF\xBF\xBC", 0, true)->rowid);
        } else if (i == SHIFTED_COPY) {
            // The live message 2's GUID and text run together; its dates
            // come from other columns of the row.
            const SmsMessageRow live = content.messages[1];
            add(live.handleId, smsGuid(live.rowid) + live.text, 10, true)->dateRead = 1;
        } else {
            add(1 + i % 3, std::string(texts[i % 6]) + " #" + std::to_string(i + 1), date, i % 4 == 2);
        }
    }
    return content;
}

long long smsDateSeconds(long long date)
{
    return date >= 100000000000LL || date <= -100000000000LL ? date / NANOS : date;
}

SmsDbContent conversationsContent()
{
    SmsDbContent content;
    content.personCentricId = true;
    content.handles = {
        {1, "+8613800138000", "cn", "SMS", false},
        {2, "10086", "cn", "SMS", false},
        {3, "+15551234567", "us", "SMS", false},
        {4, "friend@example.com", "us", "iMessage", false},
    };
    auto add = [&content](long long handleId, const std::string &text, long long seconds, bool fromMe, bool deleted) {
        const long long rowid = static_cast<long long>(content.messages.size()) + 1;
        const long long date = seconds * NANOS + rowid;
        content.messages.push_back({rowid, handleId, text, handleId == 4 ? "iMessage" : "SMS", date,
                                    fromMe ? 0 : date, 1, fromMe, !fromMe, fromMe, deleted});
    };
    add(1, "你好，第一条", MARCH_2021 + 1 * HOUR, true, false);
    add(1, "两点那条删掉了：明天下午三点在公司楼下见，别忘了带合同", MARCH_2021 + 2 * HOUR, false, true);
    add(1, "三点：好的，到了给你打电话", MARCH_2021 + 3 * HOUR, true, false);
    add(1, "四点：我到楼下了 \xF0\x9F\x98\x80", MARCH_2021 + 4 * HOUR, false, false);
    add(1, "五点删掉的最新一条：今晚聚餐改到周六，记得通知大家", MARCH_2021 + 5 * HOUR, false, true);
    add(2, "六点：您本月的话费账单已出", MARCH_2021 + 6 * HOUR, false, false);
    add(2, "七点：您的账户余额为35.60元", MARCH_2021 + 7 * HOUR, false, false);
    add(2, "2001年6月的短信", JUNE_2001, false, false);
    add(2, "纪元零点的短信", 0, false, false);
    add(3, "San，你好", MARCH_2021 + 8 * HOUR, true, false);
    add(4, "2002年新年快乐", NEW_YEAR_2002, false, false);
    add(0, "九点：没有号码的短信", MARCH_2021 + 9 * HOUR, false, false);
    add(0, "十点：没有号码的短信", MARCH_2021 + 10 * HOUR, false, false);
    return content;
}

SmsDbContent sampleSmsContent(SmsDateStyle style, unsigned messages)
{
    SmsDbContent content;
    content.personCentricId = style == SmsDateStyle::Nanoseconds;
    content.handles = {
        {1, "+8613800138000", "cn", "SMS", false},
        {2, "+8613900139000", "cn", "iMessage", false},
        {3, "friend@example.com", "us", "iMessage", false},
        {4, "+15551234567", "us", "SMS", false},
        {5, "10086", "cn", "SMS", false},
        {6, "+8618600186000", "cn", "SMS", true},
        {7, "old@example.com", "us", "iMessage", true},
        {8, "+8615000150000", "cn", "SMS", false},
    };
    // Handle 0 stands for messages without a handle; 99 names none that exists.
    const long long handleCycle[] = {1, 2, 3, 4, 5, 6, 0, 8, 2, 99};
    auto date = [style](long long seconds, unsigned fraction) {
        return style == SmsDateStyle::Seconds ? seconds : seconds * NANOS + fraction;
    };
    auto add = [&](long long handleId, const std::string &text, long long seconds,
                   long long readAfter, bool fromMe, bool deleted) {
        SmsMessageRow m;
        m.rowid = static_cast<long long>(content.messages.size()) + 1;
        m.handleId = handleId;
        m.text = text;
        m.service = handleId == 2 || handleId == 3 ? "iMessage" : "SMS";
        m.date = date(seconds, static_cast<unsigned>(m.rowid) * 1000);
        m.dateRead = fromMe ? 0 : date(seconds + readAfter, 0);
        m.isDelivered = 1;
        m.isFromMe = fromMe;
        m.isRead = !fromMe;
        m.isSent = fromMe;
        m.deleted = deleted;
        content.messages.push_back(m);
    };
    for (unsigned i = 1; i <= messages; ++i) {
        long long handleId = handleCycle[i % 10];
        add(handleId, sampleText(i), MARCH_2021 + i * 3607LL, 60, i % 2 == 0,
            i % 5 == 0 || handleId == 6);
    }
    const long long last = MARCH_2021 + (messages + 1) * 3607LL;
    add(1, "deleted twin of a live message", last, 30, false, true);
    add(1, "deleted twin of a live message", last, 30, false, false);
    add(2, "deleted twice", last + 100, 30, false, true);
    add(2, "deleted twice", last + 100, 30, false, true);
    add(4, "live text, deleted copy read later", last + 200, 30, false, false);
    add(4, "live text, deleted copy read later", last + 200, 90, false, true);
    add(5, "two live messages alike", last + 300, 0, true, false);
    add(5, "two live messages alike", last + 300, 0, true, false);
    return content;
}

namespace {

// The chat tables as phones declare them (the columns that matter here).
void createChatTables(SqliteFixture &db, bool ios7)
{
    db.exec("CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER, "
            "state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT, service_name TEXT, room_name "
            "TEXT, account_login TEXT, is_archived INTEGER DEFAULT 0, last_addressed_handle TEXT, display_name "
            "TEXT, group_id TEXT, is_filtered INTEGER DEFAULT 0, successful_query INTEGER)");
    db.exec("CREATE TABLE chat_handle_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE, handle_id "
            "INTEGER REFERENCES handle (ROWID) ON DELETE CASCADE, UNIQUE(chat_id, handle_id))");
    db.exec(std::string("CREATE TABLE chat_message_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE "
                        "CASCADE, message_id INTEGER REFERENCES message (ROWID) ON DELETE CASCADE, ") +
            (ios7 ? "" : "message_date INTEGER DEFAULT 0, ") + "PRIMARY KEY (chat_id, message_id))");
}

const SmsMessageRow *messageOf(const SmsDbContent &content, long long rowid)
{
    for (const SmsMessageRow &m : content.messages)
        if (m.rowid == rowid)
            return &m;
    return nullptr;
}

// The triggers of the message tables as phones declare them: every sms.db
// holds them, schema rows of root page 0. Made once the rows are written,
// so that none of them runs on the fixture's own deletions.
void createTriggers(SqliteFixture &db, const SmsDbContent &content, const std::string &messageTable)
{
    db.exec("CREATE TRIGGER after_delete_on_message AFTER DELETE ON " + messageTable +
            " BEGIN DELETE FROM handle WHERE handle.ROWID = OLD.handle_id AND (SELECT 1 FROM " + messageTable +
            " WHERE handle_id = OLD.handle_id LIMIT 1) IS NULL; END");
    if (content.chats.empty())
        return;
    db.exec("CREATE TRIGGER after_delete_on_chat AFTER DELETE ON chat BEGIN DELETE FROM chat_message_join WHERE "
            "chat_id = OLD.ROWID; END");
    db.exec("CREATE TRIGGER after_delete_on_chat_handle_join AFTER DELETE ON chat_handle_join BEGIN DELETE FROM "
            "handle WHERE handle.ROWID = OLD.handle_id AND (SELECT 1 FROM chat_handle_join WHERE handle_id = "
            "OLD.handle_id LIMIT 1) IS NULL AND (SELECT 1 FROM " + messageTable +
            " WHERE handle_id = OLD.handle_id LIMIT 1) IS NULL; END");
    db.exec("CREATE TRIGGER after_delete_on_chat_message_join AFTER DELETE ON chat_message_join BEGIN DELETE FROM " +
            messageTable + " WHERE " + messageTable + ".ROWID = OLD.message_id AND OLD.message_id NOT IN (SELECT "
            "chat_message_join.message_id FROM chat_message_join WHERE chat_message_join.message_id = "
            "OLD.message_id LIMIT 1); END");
}

void insertChatRow(SqliteFixture &db, const SmsChatRow &chat)
{
    const int GROUP_STYLE = 43;
    const int SINGLE_STYLE = 45;
    const bool group = chat.handles.size() > 1;
    db.insert("chat", {SqlValue::of(chat.rowid), SqlValue::text("iMessage;" + std::string(group ? "+;" : "-;") +
                                                                chat.identifier),
                       SqlValue::of(static_cast<long long>(group ? GROUP_STYLE : SINGLE_STYLE)),
                       SqlValue::of(3LL), SqlValue::null(), SqlValue::null(), SqlValue::text(chat.identifier),
                       SqlValue::text("iMessage"), SqlValue::null(), SqlValue::null(), SqlValue::of(0LL),
                       SqlValue::null(), textOrNull(chat.displayName), SqlValue::null(), SqlValue::of(0LL),
                       SqlValue::of(1LL)});
    for (long long handle : chat.handles)
        db.insert("chat_handle_join", {SqlValue::of(chat.rowid), SqlValue::of(handle)});
}

long long insertLink(SqliteFixture &db, const SmsDbContent &content, long long chat, const SmsMessageRow *m,
                     long long message)
{
    SqlRow row{SqlValue::of(chat), SqlValue::of(message)};
    if (!content.ios7)
        row.push_back(SqlValue::of(m ? m->date : 0));
    return db.insert("chat_message_join", row);
}

// Inserts the chats; returns the join rows of deleted messages to remove
// after them, by their ROWIDs.
std::vector<long long> insertChats(SqliteFixture &db, const SmsDbContent &content)
{
    std::vector<long long> deletedLinks;
    for (const SmsChatRow &chat : content.chats) {
        insertChatRow(db, chat);
        for (long long message : chat.messages) {
            const SmsMessageRow *m = messageOf(content, message);
            const long long link = insertLink(db, content, chat.rowid, m, message);
            if (m && m->deleted && chat.keptLinks.count(message) == 0)
                deletedLinks.push_back(link);
        }
    }
    return deletedLinks;
}

// A table's declaration with the columns of the content's cells kept as
// they are declared BLOB.
std::string asIsDeclaration(std::string createTable, const std::string &table, const SmsDbContent &content)
{
    for (const SmsCellAsIs &cell : content.asIs)
        if (cell.table == table)
            createTable = withoutAffinity(createTable, cell.column);
    return createTable;
}

// Writes the content's cells of a row just inserted that are kept as they
// are. Its cell is the newest of its page: rewritten, it takes the place it
// had, and the rows after it cover what it leaves, so that no copy of the
// row as it was is left to carve.
void keepAsIs(SqliteFixture &db, const SmsDbContent &content, const std::string &table, const std::string &name,
              long long rowid)
{
    for (const SmsCellAsIs &cell : content.asIs)
        if (cell.table == table && cell.rowid == rowid)
            db.exec("UPDATE " + name + " SET " + cell.column + "=? WHERE ROWID=?", {cell.value, SqlValue::of(rowid)});
}

} // namespace

void writeSmsDb(const std::string &path, const SmsDbContent &content, const std::string &messageTable)
{
    SqliteFixture db(path, content.pageSize, content.reservedBytes);
    writeSmsTables(db, content, messageTable);
    createTriggers(db, content, messageTable);
    db.close();
}

void writeSmsTables(SqliteFixture &db, const SmsDbContent &content, const std::string &messageTable)
{
    struct Declared {
        const char *table;
        std::string sql;
    };
    const Declared tables[] = {
        {"handle", std::string("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, "
                               "id TEXT NOT NULL, country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, ") +
                       (content.personCentricId ? "person_centric_id TEXT, " : "") + "UNIQUE (id, service) )"},
        {"message", "CREATE TABLE " + messageTable + " (" + IOS7_MESSAGE_COLUMNS +
                        (content.ios7 ? "" : IOS8_MESSAGE_COLUMNS) + ")"},
    };
    // The columns of the cells kept as they are have no affinity while the
    // rows are written.
    for (const Declared &declared : tables)
        db.exec(asIsDeclaration(declared.sql, declared.table, content));
    db.exec("CREATE INDEX message_idx_handle ON " + messageTable + "(handle_id, date)");
    db.exec("CREATE INDEX message_idx_is_read ON " + messageTable + "(is_read, is_from_me, " +
            (content.ios7 ? "is_finished)" : "item_type)"));
    if (!content.chats.empty())
        createChatTables(db, content.ios7);
    if (content.droppedRows > 0)
        db.exec("CREATE TABLE sync_deleted_messages_old (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, guid TEXT "
                "NOT NULL, recordID TEXT)");
    db.exec("BEGIN");
    for (const auto &h : content.handles) {
        db.insert("handle", handleRow(h, content.personCentricId));
        keepAsIs(db, content, "handle", "handle", h.rowid);
    }
    for (const auto &m : content.messages) {
        db.insert(messageTable, messageRow(m, content));
        keepAsIs(db, content, "message", messageTable, m.rowid);
    }
    const std::vector<long long> deletedLinks = insertChats(db, content);
    for (unsigned r = 1; r <= content.droppedRows; ++r)
        db.insert("sync_deleted_messages_old", {SqlValue::of(static_cast<long long>(r)), SqlValue::text(smsGuid(-static_cast<long long>(r))),
                                                SqlValue::text("record-" + std::to_string(r) + "-of-a-dropped-table")});
    for (auto m = content.messages.rbegin(); m != content.messages.rend(); ++m)
        if (m->deleted)
            db.erase(messageTable, m->rowid);
    for (auto link = deletedLinks.rbegin(); link != deletedLinks.rend(); ++link)
        db.erase("chat_message_join", *link);
    for (auto h = content.handles.rbegin(); h != content.handles.rend(); ++h)
        if (h->deleted)
            db.erase("handle", h->rowid);
    if (content.droppedRows > 0)
        db.exec("DROP TABLE sync_deleted_messages_old");
    db.exec("COMMIT");
    if (!content.asIs.empty()) {
        // Then the tables are declared as phones declare them.
        db.exec("PRAGMA writable_schema=ON");
        for (const Declared &declared : tables)
            db.exec("UPDATE sqlite_master SET sql=? WHERE type='table' AND sql=?",
                    {SqlValue::text(declared.sql),
                     SqlValue::text(asIsDeclaration(declared.sql, declared.table, content))});
    }
}

namespace {

const char *const LOG_DROPPED_TABLE = "sync_deleted_attachments";

void writeLogChanges(SqliteFixture &db, const LoggedSmsDb &history)
{
    const SmsDbContent &content = history.checkpointed;
    const SmsLogChanges &changes = history.changes;
    db.exec(std::string("DROP TABLE ") + LOG_DROPPED_TABLE);
    for (const SmsMessageRow &m : changes.transient)
        db.insert("message", messageRow(m, content));
    for (long long message : changes.deleted) {
        db.exec("BEGIN");
        db.exec("DELETE FROM chat_message_join WHERE message_id = " + std::to_string(message));
        db.erase("message", message);
        db.exec("COMMIT");
    }
    for (const auto &edit : changes.edited)
        db.exec("UPDATE message SET text = ? WHERE ROWID = ?", {SqlValue::text(edit.second), SqlValue::of(edit.first)});
    db.exec("BEGIN");
    for (const SmsHandleRow &h : changes.addedHandles)
        db.insert("handle", handleRow(h, content.personCentricId));
    for (const SmsChatRow &chat : changes.addedChats)
        insertChatRow(db, chat);
    for (const SmsMessageRow &m : changes.added) {
        db.insert("message", messageRow(m, content));
        const auto links = changes.addedLinks.find(m.rowid);
        for (long long chat : links == changes.addedLinks.end() ? std::vector<long long>() : links->second)
            insertLink(db, content, chat, &m, m.rowid);
    }
    db.exec("COMMIT");
}

} // namespace

LoggedSmsDb loggedSmsHistory()
{
    const unsigned HANDLES = 8;
    const unsigned MESSAGES = 105;
    const unsigned DELETED_EVERY = 15;
    const long long NEW_HANDLE = 9;
    const long long NEW_CHAT = 7;
    const long long HOUR = 3600;
    LoggedSmsDb history;
    history.checkpointed = groupChatsSmsContent(HANDLES, MESSAGES, DELETED_EVERY);
    history.checkpointed.personCentricId = true;
    SmsLogChanges &changes = history.changes;
    changes.droppedRows = 40;
    const long long last = history.checkpointed.messages.back().date;
    changes.transient.push_back({MESSAGES + 1, 2, "received and deleted again before the checkpoint, 收到又删了",
                                 "SMS", last + HOUR / 2, last + HOUR / 2 + 45, 1, 0, 1, 0, true});
    changes.deleted = {2, 7, 13, 21, 28, 34, 44, 57, 64, 79, MESSAGES + 1};
    changes.edited[50] = "edited in the log: the meeting moves to room 12, 下午三点";
    changes.addedHandles.push_back({NEW_HANDLE, "+8617700177000", "cn", "iMessage", false});
    changes.addedChats.push_back({NEW_CHAT, "+8617700177000", "", {NEW_HANDLE}, {}, {}});
    for (long long i = 1; i <= 12; ++i) {
        const long long rowid = MESSAGES + 1 + i;
        const bool fromNewHandle = i > 9;
        const long long handleId = fromNewHandle ? NEW_HANDLE : 1 + i % 4;
        const long long date = last + i * HOUR;
        const bool fromMe = i % 4 == 0;
        changes.added.push_back({rowid, handleId, "log message " + std::to_string(i) + ": 日志里的新消息 " +
                                                      std::to_string(rowid),
                                 fromNewHandle || handleId % 3 == 0 ? "iMessage" : "SMS", date, fromMe ? 0 : date + 45,
                                 1, fromMe, !fromMe, fromMe, false});
        // As the checkpointed messages are: every third in its handle's
        // group chat.
        const long long group = handleId <= 2 ? GROUP_A_CHAT : GROUP_B_CHAT;
        changes.addedLinks[rowid] = {fromNewHandle ? NEW_CHAT : rowid % 3 == 1 ? group : handleId};
    }
    return history;
}

LoggedContent loggedSmsContent(const LoggedSmsDb &history)
{
    LoggedContent logged;
    logged.pageSize = history.checkpointed.pageSize;
    logged.checkpointedPart = [history](sqlite3 *connection) {
        SqliteFixture db(connection);
        writeSmsTables(db, history.checkpointed);
        db.exec(std::string("CREATE TABLE ") + LOG_DROPPED_TABLE +
                " (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, guid TEXT NOT NULL, recordID TEXT)");
        db.exec("BEGIN");
        for (long long r = 1; r <= history.changes.droppedRows; ++r)
            db.insert(LOG_DROPPED_TABLE, {SqlValue::of(r), SqlValue::text(smsGuid(-1000 - r)),
                                          SqlValue::text("attachment-" + std::to_string(r) + "-of-a-dropped-table")});
        db.exec("COMMIT");
    };
    logged.loggedPart = [history](sqlite3 *connection) {
        SqliteFixture db(connection);
        writeLogChanges(db, history);
    };
    return logged;
}

std::string smsDbBytes(const SmsDbContent &content, const std::string &messageTable)
{
    TempDir dir;
    const std::string path = dir.file("sms.db");
    writeSmsDb(path, content, messageTable);
    sqlite3 *db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return readFile(path);
}

void writeSharedRootSmsDb(const std::string &path)
{
    writeSharedEmptyRootDb(
        path, 512,
        {{"message", "CREATE TABLE message (ROWID INTEGER PRIMARY KEY, guid TEXT, text TEXT, handle_id INTEGER, "
                     "service TEXT, date INTEGER, date_read INTEGER, is_delivered INTEGER, is_from_me INTEGER, "
                     "is_read INTEGER, is_sent INTEGER)"},
         {"handle", "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT NOT NULL, country TEXT, service TEXT "
                    "NOT NULL, uncanonicalized_id TEXT)"}});
}

void misnumberLastMessageCell(const std::string &path, long long rowid)
{
    auto cells = liveCellOffsets(path, "message");
    ASSERT_FALSE(cells.empty());
    std::string file = readFile(path);
    unsigned pageSize = (static_cast<unsigned char>(file[16]) << 8) | static_cast<unsigned char>(file[17]);
    size_t at = static_cast<size_t>(cells.rbegin()->first - 1) * pageSize + cells.rbegin()->second.back();
    while (file[at] & 0x80) // the payload size
        ++at;
    ++at;
    ASSERT_TRUE(rowid > 0 && rowid < 0x80 && !(file[at] & 0x80));
    file[at] = static_cast<char>(rowid);
    writeFile(path, file);
}

std::vector<std::string> queryRows(void *db, const std::string &sql)
{
    quelt::sqlite::baseapi::ResultSet result;
    quelt::common::Incident incident;
    quelt::sqlite::baseapi::SqliteAssistant::query(db, 0, sql, result, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.getMessage();
    std::vector<std::string> rows;
    for (unsigned r = 0; r < result.getRowsNum(); ++r) {
        std::ostringstream line;
        for (unsigned c = 0; c < result.getColsNum(); ++c)
            line << (c ? "|" : "") << *result.getValue(r, c);
        rows.push_back(line.str());
    }
    return rows;
}

} // namespace testsupport
