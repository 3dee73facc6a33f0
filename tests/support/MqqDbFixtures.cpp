#include "MqqDbFixtures.h"

#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

namespace {
const unsigned PAGE_SIZE = 4096;

const char *const QQ_SCHEMA = "CREATE TABLE tb_c2cTables (uin TEXT PRIMARY KEY);"
                              "CREATE TABLE tb_troop (groupcode INTEGER PRIMARY KEY, GroupName TEXT, "
                              "GroupMemNum INTEGER);"
                              "CREATE TABLE tb_discuss_recent (DiscussUin INTEGER PRIMARY KEY, MsgTime INTEGER, "
                              "MsgSeq INTEGER);";

std::string ftsTables(const std::string &index, const std::string &deleted)
{
    return "CREATE TABLE tb_Index_" + index +
           "_content (docid INTEGER PRIMARY KEY, c0msgId INTEGER, c1uin TEXT, c2time INTEGER, c3type INTEGER, "
           "c4flag INTEGER, c5nickName TEXT, c6subject TEXT, c7content TEXT, c8conversationUin TEXT);"
           "CREATE TABLE tb_delete_" +
           deleted + " (docid INTEGER PRIMARY KEY);";
}

std::string ftsSchema()
{
    return ftsTables("c2cMsg", "c2cMsg") + ftsTables("TroopMsg", "TroopMsg") + ftsTables("DiscussGrp", "discussGrp");
}

void run(sqlite3 *db, const std::string &sql)
{
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db) << sql;
}

std::string quotedText(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}
} // namespace

std::string friendTable(const std::string &number)
{
    return "CREATE TABLE tb_c2cMsg_" + number +
           " (uin TEXT, time REAL, type INTEGER, flag INTEGER, content TEXT, picUrl TEXT, msgId INTEGER);";
}

std::string groupTable(const std::string &code)
{
    return "CREATE TABLE tb_TroopMsg_" + code +
           " (SendUin INTEGER, MsgTime INTEGER, sMsgType INTEGER, strMsg TEXT, nickName TEXT, picUrl TEXT, "
           "MsgSeq INTEGER);";
}

std::string discussTable(const std::string &number)
{
    return "CREATE TABLE tb_discussGrp_" + number + " (MemberUin INTEGER, NickName TEXT);";
}

void writeQqDb(const std::string &path, const std::string &extra)
{
    SqliteFixture db(path, PAGE_SIZE);
    db.exec(QQ_SCHEMA);
    if (!extra.empty())
        db.exec(extra);
    db.close();
}

void writeFtsDb(const std::string &path, const std::string &extra)
{
    SqliteFixture db(path, PAGE_SIZE);
    db.exec(ftsSchema());
    if (!extra.empty())
        db.exec(extra);
    db.close();
}

LoggedContent loggedQqContent()
{
    const std::string messages = "tb_c2cMsg_10001";
    const auto message = [messages](int n, const std::string &text) {
        return "INSERT INTO " + messages + " VALUES ('10001', " + std::to_string(1600000000 + n * 60) + ", 0, 1, '" +
               text + "', NULL, " + std::to_string(n) + ");";
    };
    LoggedContent content;
    content.pageSize = PAGE_SIZE;
    content.checkpointedPart = [message](sqlite3 *db) {
        std::string rows = std::string(QQ_SCHEMA) + friendTable("10001") + "INSERT INTO tb_c2cTables VALUES ('10001');";
        for (int n = 1; n <= 12; ++n)
            rows += message(n, "message " + std::to_string(n));
        run(db, rows);
    };
    content.loggedPart = [message, messages](sqlite3 *db) {
        run(db, "DELETE FROM " + messages + " WHERE msgId = 2;");
        run(db, "DELETE FROM " + messages + " WHERE msgId = 7;");
        run(db, "UPDATE " + messages + " SET content = 'message 3, edited' WHERE msgId = 3;");
        run(db, "BEGIN;" + message(13, "message 13") + message(14, "message 14") + "COMMIT;");
    };
    return content;
}

LoggedContent ftsContent(const std::string &extra)
{
    LoggedContent content;
    content.pageSize = PAGE_SIZE;
    content.checkpointedPart = [extra](sqlite3 *db) { run(db, ftsSchema() + extra); };
    return content;
}

std::string deletedMessage(const std::string &kind, int docid, const std::string &sender, long long time,
                           int type, int flag, const std::string &nickName, const std::string &content,
                           const std::string &conversation)
{
    const std::string deleted = kind == "DiscussGrp" ? "discussGrp" : kind;
    const std::string id = std::to_string(docid);
    return "INSERT INTO tb_Index_" + kind + "_content VALUES (" + id + ", " + id + ", " + quotedText(sender) + ", " +
           std::to_string(time) + ", " + std::to_string(type) + ", " + std::to_string(flag) + ", " +
           quotedText(nickName) + ", '', " + quotedText(content) + ", " + quotedText(conversation) +
           ");INSERT INTO tb_delete_" + deleted + " VALUES (" + id + ");";
}

void addQqAccounts(BackupBuilder &builder, const std::string &tmp)
{
    const std::string busy = tmp + "/111-QQ.db", busyFts = tmp + "/111-FTSMSG.db";
    writeQqDb(busy, friendTable("10001") + friendTable("10002") + friendTable("10003") + groupTable("777") +
                        groupTable("778") +
                        "INSERT INTO tb_c2cTables VALUES ('10001'), ('10002'), ('10003');"
                        "INSERT INTO tb_c2cMsg_10001 VALUES ('10001', 1600000000.0, 0, 1, '你好，我是10001', NULL, 1),"
                        " ('10001', 1600000060.0, 0, 0, '收到', NULL, 2),"
                        " ('10001', 1600000120.0, 0, 1, '晚上见', NULL, 3);"
                        "INSERT INTO tb_troop VALUES (777, '相亲相爱一家人', 3), (778, '读书会', 2);"
                        "INSERT INTO tb_TroopMsg_777 VALUES (10001, 1600001000, 0, '家里的第一句', '阿安', NULL, 1),"
                        " (111, 1600001060, 0, '好的', '我', NULL, 2);");
    writeFtsDb(busyFts, deletedMessage("c2cMsg", 1, "10002", 1590000000, 0, 1, "", "删掉的一句话", "10002"));
    const std::string quiet = tmp + "/222-QQ.db", quietFts = tmp + "/222-FTSMSG.db";
    writeQqDb(quiet, friendTable("20001") + "INSERT INTO tb_c2cTables VALUES ('20001');");
    writeFtsDb(quietFts, "");

    builder.file(MQQ_DOMAIN, "Documents/contents/111/QQ.db", readFile(busy))
        .file(MQQ_DOMAIN, "Documents/contents/111/FTSMSG.db", readFile(busyFts))
        .file(MQQ_DOMAIN, "Documents/contents/222/QQ.db", readFile(quiet))
        .file(MQQ_DOMAIN, "Documents/contents/222/FTSMSG.db", readFile(quietFts));
}

BackupBuilder qqChatBackup(const std::string &folder, const std::string &tmp)
{
    BackupBuilder builder(folder);
    builder.info("QQ iPhone", "QQSERIAL", 600000000);
    addQqAccounts(builder, tmp);
    builder.writeManifestDb();
    return builder;
}

} // namespace testsupport
