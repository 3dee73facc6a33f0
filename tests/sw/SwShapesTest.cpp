// Inputs of shapes sw does not know give an empty but valid result and a
// finished progress file, never a crash; a message database it cannot read
// at all is a failure with its reason.
#include "ContactBook.h"
#include "ScopedFileSizeLimit.h"
#include "SqliteFixture.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WalFixture.h"
#include "WeChatFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using testsupport::readFile;
using testsupport::SqlValue;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const unsigned PAGE_SIZE = 4096;

void chatDatabaseWithoutMessageColumn(const std::string &folder)
{
    testsupport::SqliteFixture db(folder + "/MM.sqlite", PAGE_SIZE);
    const std::string table = swtest::chatTableOf("wxid_someone");
    db.exec("CREATE TABLE " + table + " (MesLocalID INTEGER PRIMARY KEY, CreateTime INTEGER, Body TEXT)");
    db.insert(table, {SqlValue::null(), SqlValue::of(1600000000LL), SqlValue::text("not a message column")});
    db.close();
}

// A database in write-ahead-log mode whose row is still in the log: the
// copy of the main file alone holds no table; with the log beside it, the
// table and its row.
void walDatabase(const std::string &folder, bool withLog)
{
    TempDir scratch;
    sqlite3 *db = nullptr;
    sqlite3_open(scratch.file("MM.sqlite").c_str(), &db);
    const std::string table = swtest::chatTableOf("wxid_someone");
    sqlite3_exec(db,
                 ("PRAGMA journal_mode=WAL; " + swtest::createChatTable(table) + "; INSERT INTO " + table +
                  " (CreateTime, Message, Type, Des) VALUES (1600000000, 'only in the log', 1, 1);")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    writeFile(folder + "/MM.sqlite", readFile(scratch.file("MM.sqlite")));
    if (withLog)
        writeFile(folder + "/MM.sqlite-wal", readFile(scratch.file("MM.sqlite-wal")));
    sqlite3_close(db);
}

// The fixture account copied while a transaction that rewrites every chat
// was under way: its pages spilled into the file, the originals in the hot
// journal beside it.
void hotJournalDatabase(const std::string &folder)
{
    TempDir scratch;
    swtest::WeChatAccountFixture account(scratch.path());
    sqlite3 *db = nullptr;
    sqlite3_open(scratch.file("MM.sqlite").c_str(), &db);
    std::string rewrite = "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN;";
    for (const std::string &table : {swtest::chatTableOf(swtest::WeChatAccountFixture::FRIEND),
                                     swtest::chatTableOf(swtest::WeChatAccountFixture::ROOM)})
        rewrite += "UPDATE " + table + " SET Message = 'uncommitted ' || Message;";
    sqlite3_exec(db, rewrite.c_str(), nullptr, nullptr, nullptr);
    writeFile(folder + "/MM.sqlite", readFile(scratch.file("MM.sqlite")));
    writeFile(folder + "/MM.sqlite-journal", readFile(scratch.file("MM.sqlite-journal")));
    sqlite3_close(db);
}

// The old message database's own contact table, and no chat table.
void contactsOnlyDatabase(const std::string &folder)
{
    testsupport::SqliteFixture db(folder + "/MM.sqlite", PAGE_SIZE);
    db.exec("CREATE TABLE Friend (UsrName TEXT, NickName TEXT, Uin INTEGER, Email TEXT, Mobile TEXT, Sex INTEGER, "
            "FullPY TEXT, ShortPY TEXT, Img TEXT, Type INTEGER, LastChatTime INTEGER, Draft TEXT)");
    db.insert("Friend", {SqlValue::text("wxid_old"), SqlValue::text("Old Friend"), SqlValue::of(7LL),
                         SqlValue::null(), SqlValue::text("13800000000"), SqlValue::of(1LL), SqlValue::text("oldfriend"),
                         SqlValue::null(), SqlValue::null(), SqlValue::of(3LL), SqlValue::null(), SqlValue::null()});
    db.close();
}

// The fixture account with its MM.sqlite damaged by the edit.
std::function<void(const std::string &)> damagedAccount(std::function<void(std::string &)> damage)
{
    return [damage](const std::string &folder) {
        swtest::WeChatAccountFixture account(folder);
        std::string bytes = readFile(folder + "/MM.sqlite");
        damage(bytes);
        writeFile(folder + "/MM.sqlite", bytes);
    };
}

// Chat tables whose SELECT stops partway, one for each damaged leaf: each
// holds 139 rows of one size, 20 to a leaf page, of which 6 on its last leaf
// are deleted; the header of its damaged leaf (one of the first six) is then
// overwritten, so that SQLite gives the rows of the leaves before it and then
// "database disk image is malformed". The texts the carver reads back go to
// carvable: those of the deleted rows and those of the rows on the damaged
// leaf, whose cells stay whole.
const int ROWS_PER_LEAF = 20;

std::string partlyReadText(int table, int row)
{
    // 181 bytes: with the other values a cell of 202 bytes, so that 20
    // cells and their pointers fill a page.
    const size_t TEXT_SIZE = 181;
    std::string text = "chat " + std::to_string(table) + ", message " + std::to_string(row) + ":";
    while (text.size() < TEXT_SIZE)
        text += " see you at the station";
    text.resize(TEXT_SIZE);
    return text;
}

void partlyReadableChats(const std::string &folder, const std::vector<int> &damagedLeaves,
                         std::vector<std::string> &carvable)
{
    const int ROWS = 139;
    const int FIRST_DELETED = 122, LAST_DELETED = 132;
    const size_t LEAVES = 7;
    const std::string path = folder + "/MM.sqlite";
    std::vector<std::string> tables;
    testsupport::SqliteFixture db(path, PAGE_SIZE);
    db.exec("BEGIN");
    for (int t = 0; t < static_cast<int>(damagedLeaves.size()); ++t) {
        tables.push_back(swtest::chatTableOf("wxid_partly" + std::to_string(t)));
        db.exec(swtest::createChatTable(tables.back()));
        for (int r = 1; r <= ROWS; ++r)
            db.insert(tables.back(), {SqlValue::of(1LL), SqlValue::null(), SqlValue::of(5000LL + r),
                                      SqlValue::of(1600000000LL + 60 * r), SqlValue::text(partlyReadText(t, r)),
                                      SqlValue::of(2LL), SqlValue::of(0LL), SqlValue::of(1LL),
                                      SqlValue::of(static_cast<long long>(r % 2))});
        for (int r = FIRST_DELETED; r <= LAST_DELETED; r += 2) {
            db.erase(tables.back(), r);
            carvable.push_back(partlyReadText(t, r));
        }
    }
    db.exec("COMMIT");
    db.close();
    std::string bytes = readFile(path);
    for (size_t t = 0; t < tables.size(); ++t) {
        // Leaves in page order are leaves in rowid order: the rows were
        // appended.
        const auto leaves = testsupport::liveCellOffsets(path, tables[t]);
        ASSERT_EQ(leaves.size(), LEAVES);
        auto damaged = leaves.begin();
        for (int i = 0; i < damagedLeaves[t]; ++i, ++damaged)
            ASSERT_EQ(damaged->second.size(), static_cast<size_t>(ROWS_PER_LEAF));
        bytes[(damaged->first - 1) * PAGE_SIZE] = '\xFF'; // no page type
    }
    writeFile(path, bytes);
}

// A chat table of one root leaf, as a short chat keeps it: 12 messages, of
// which the 6th is deleted; live gets the texts of the 11 live ones.
std::string oneLeafChat(const std::string &path, std::vector<std::string> &live, std::string &deleted)
{
    const int ROWS = 12;
    const int DELETED = 6;
    const std::string table = swtest::chatTableOf("wxid_oneleaf");
    testsupport::SqliteFixture db(path, PAGE_SIZE);
    db.exec(swtest::createChatTable(table));
    for (int r = 1; r <= ROWS; ++r) {
        const std::string text = "第" + std::to_string(r) + "条：今晚七点老地方见";
        db.insert(table, {SqlValue::of(1LL), SqlValue::null(), SqlValue::of(7000LL + r),
                          SqlValue::of(1600000000LL + 60 * r), SqlValue::text(text), SqlValue::of(2LL),
                          SqlValue::of(0LL), SqlValue::of(1LL), SqlValue::of(static_cast<long long>(r % 2))});
        if (r == DELETED)
            deleted = text;
        else
            live.push_back(text);
    }
    db.erase(table, DELETED);
    db.close();
    return table;
}

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string columnsOf(const std::string &result, const std::string &table)
{
    auto rows = swtest::queryRows(result, "SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "')");
    return rows.empty() ? "" : rows[0];
}

} // namespace

TEST(SwShapes, UnknownInputsGiveAValidResultAndFinishedProgress)
{
    struct Shape {
        const char *name;
        std::function<void(const std::string &)> make;
        bool chatsMayRemain;
    };
    const std::vector<Shape> shapes = {
        {"MM.sqlite whose rows are in a missing log", [](const std::string &f) { walDatabase(f, false); }, false},
        {"chat table without a message column", chatDatabaseWithoutMessageColumn, false},
        {"contact table and no chat table", contactsOnlyDatabase, false},
        {"MM.sqlite with a page of garbage",
         damagedAccount([](std::string &b) { b.replace(2 * PAGE_SIZE, PAGE_SIZE, std::string(PAGE_SIZE, '\xFF')); }),
         true},
        {"two chat tables naming one empty root leaf",
         [](const std::string &f) {
             const std::string first = swtest::chatTableOf("wxid_first");
             const std::string second = swtest::chatTableOf("wxid_second");
             testsupport::writeSharedEmptyRootDb(f + "/MM.sqlite", 1024,
                                                 {{first, swtest::createChatTable(first)},
                                                  {second, swtest::createChatTable(second)}});
         },
         false},
        {"contact and index databases of garbage",
         [](const std::string &f) {
             contactsOnlyDatabase(f);
             writeFile(f + "/WCDB_Contact.sqlite", testsupport::patternText(10000, 1));
             writeFile(f + "/fts_message.db", std::string(8192, '\0'));
         },
         false},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir work;
        shape.make(work.path());
        ASSERT_EQ(swtest::runSwOn(work.path(), 2), 0);
        EXPECT_EQ(readFile(work.file("target.sqlite.pg")), "100");
        const std::string result = work.file("target.sqlite.db");
        EXPECT_EQ(columnsOf(result, "WC_Friend"),
                  "rcFriendId,validFlag,obtainWay,wcFriend,deduceFriendType,usrName,nickName,mobilePhone,sex,fullPY,"
                  "lastChatTime,headImgUrl,headImgHDUrl,conRemark,chatNum,rcChatNum,country,province,city,sign");
        EXPECT_EQ(columnsOf(result, "WC_ChatRoom"), "rcChatId,rcFriendId,deduceType");
        EXPECT_EQ(columnsOf(result, "WC_Chat"),
                  "rcChatId,validFlag,obtainWay,createTime,message,status,imgStatus,type,taggedUserName,des,mesLocalId");
        EXPECT_EQ(columnsOf(result, "WC_LostFriendChat"),
                  "rcChatId,validFlag,obtainWay,pageNumber,taggedUserName,fromUserName,tableVer,mesLocalId,mesSvrId,"
                  "created,message,status,imgStatus,type,des");
        if (!shape.chatsMayRemain) {
            EXPECT_EQ(swtest::queryRows(result, "SELECT count(*) FROM WC_Chat")[0], "0");
        }
    }
}

TEST(SwShapes, AMessageDatabaseThatCannotBeReadFailsWithItsReason)
{
    struct Shape {
        const char *name;
        std::function<void(const std::string &)> make;
        const char *reason;
    };
    const std::vector<Shape> shapes = {
        {"no database at all", [](const std::string &) {}, "no such file"},
        {"empty MM.sqlite", [](const std::string &f) { writeFile(f + "/MM.sqlite", ""); }, "empty file"},
        {"MM.sqlite cut inside its first page", damagedAccount([](std::string &b) { b.resize(100); }), "malformed"},
        {"MM.sqlite of random bytes",
         [](const std::string &f) { writeFile(f + "/MM.sqlite", testsupport::patternText(300000, 7)); },
         "file is not a database"},
        {"MM.sqlite copied with a hot journal", hotJournalDatabase, "hot journal"},
        // The schema reads, no chat table does.
        {"MM.sqlite whose pages after the first are overwritten",
         damagedAccount([](std::string &b) { b.replace(PAGE_SIZE, b.size() - PAGE_SIZE, b.size() - PAGE_SIZE, '\xFF'); }),
         "database disk image is malformed (every chat table)"},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir work;
        shape.make(work.path());
        const std::vector<std::string> inputs = filesIn(work.path());
        std::string errors;
        EXPECT_EQ(swtest::runSwOn(work.path(), 2, &errors), 3);
        EXPECT_EQ(errors.rfind("sw: cannot read MM.sqlite: ", 0), 0u) << errors;
        EXPECT_EQ(filesIn(work.path()), inputs) << "a failed run leaves no file of its own";
        EXPECT_NE(errors.find(shape.reason), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(work.file("target.sqlite.db")));
    }
}

// SQLite refuses the whole of a file whose header claims more pages than it
// holds, or that was cut short: its chat tables are read from its pages,
// each a table SQLite could not read, and what is read of them is the
// file's own rows.
TEST(SwShapes, AMessageDatabaseThatSQLiteRefusesIsReadFromItsPages)
{
    struct Shape {
        const char *name;
        std::function<void(std::string &)> damage;
        bool whole; // every live message is still in the file
    };
    const Shape shapes[] = {
        {"its header claiming more pages", [](std::string &b) { testsupport::putBe32(b, 28, 0x7FFFFFFF); }, true},
        {"cut in half", [](std::string &b) { b.resize(b.size() / 2); }, false},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir work;
        swtest::WeChatAccountFixture account(work.path());
        std::string bytes = readFile(work.file("MM.sqlite"));
        shape.damage(bytes);
        writeFile(work.file("MM.sqlite"), bytes);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        EXPECT_NE(errors.find("4 of 4 chat tables of MM.sqlite could not be read: database disk image is malformed"),
                  std::string::npos) << errors;
        std::vector<std::string> live;
        for (const swtest::FixtureChat &chat : account.chats) {
            for (const swtest::FixtureMessage &message : chat.live)
                live.push_back(message.text);
        }
        std::sort(live.begin(), live.end());
        std::vector<std::string> shown =
            swtest::queryRows(work.file("target.sqlite.db"), "SELECT message FROM WC_Chat WHERE obtainWay=1");
        std::sort(shown.begin(), shown.end());
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(std::includes(live.begin(), live.end(), shown.begin(), shown.end()));
        if (shape.whole) {
            EXPECT_EQ(shown, live);
        }
    }
}

TEST(SwShapes, TheWriteAheadLogBesideTheCopyIsRead)
{
    TempDir work;
    walDatabase(work.path(), true);
    ASSERT_EQ(swtest::runSwOn(work.path(), 1), 0);
    EXPECT_EQ(swtest::queryRows(work.file("target.sqlite.db"), "SELECT obtainWay, message FROM WC_Chat"),
              std::vector<std::string>{"1|only in the log"});
}

// A database whose every table lives in its log: the fixture's pages copied
// into the log by SQLite's backup.
testsupport::LoggedDatabase inTheLog(const std::string &folder, const std::string &fixture)
{
    testsupport::LoggedContent content;
    content.pageSize = testsupport::pageSizeOf(readFile(fixture));
    content.loggedPart = [&fixture](sqlite3 *db) {
        sqlite3 *source = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(fixture.c_str(), &source, SQLITE_OPEN_READONLY, nullptr));
        sqlite3_backup *copy = sqlite3_backup_init(db, "main", source, "main");
        EXPECT_TRUE(copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_backup_finish(copy);
        sqlite3_close(source);
    };
    return testsupport::writeLogged(folder, fixture.substr(fixture.rfind('/') + 1), content);
}

// The contact database copied with its log, in which its every table lives:
// its friends are listed as SQLite reads the pair, and nothing is written
// beside either copy.
TEST(SwShapes, TheContactDatabaseIsReadWithItsLog)
{
    TempDir fixtures;
    swtest::WeChatAccountFixture account(fixtures.path());
    TempDir logged;
    const testsupport::LoggedDatabase contacts = inTheLog(logged.path(), fixtures.file("WCDB_Contact.sqlite"));
    TempDir work;
    writeFile(work.file("MM.sqlite"), readFile(fixtures.file("MM.sqlite")));
    writeFile(work.file("WCDB_Contact.sqlite"), readFile(contacts.path));
    writeFile(work.file("WCDB_Contact.sqlite-wal"), readFile(contacts.walPath));
    const std::vector<std::string> inputs = filesIn(work.path());
    const auto pair = [&work] {
        return readFile(work.file("WCDB_Contact.sqlite")) + readFile(work.file("WCDB_Contact.sqlite-wal"));
    };
    const std::string before = pair();
    TempDir output;
    ASSERT_EQ(swtest::runSw({"-t", "2", "-d", work.path(), "-o", output.path(), "-f", "target.sqlite"}), 0);

    std::vector<std::string> friends =
        testsupport::PairRead(contacts.path, contacts.walPath).column("SELECT userName FROM Friend");
    std::vector<std::string> listed =
        swtest::queryRows(output.file("target.sqlite.db"), "SELECT usrName FROM WC_Friend");
    std::sort(friends.begin(), friends.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_FALSE(friends.empty());
    EXPECT_TRUE(std::includes(listed.begin(), listed.end(), friends.begin(), friends.end()));
    EXPECT_EQ(inputs, filesIn(work.path()));
    EXPECT_EQ(before, pair());
}

TEST(SwShapes, OldMessageDatabaseContactsAreListed)
{
    TempDir work;
    contactsOnlyDatabase(work.path());
    ASSERT_EQ(swtest::runSwOn(work.path(), 1), 0);
    EXPECT_EQ(swtest::queryRows(work.file("target.sqlite.db"),
                                "SELECT usrName, nickName, mobilePhone, sex, fullPY, chatNum FROM WC_Friend"),
              std::vector<std::string>{"wxid_old|Old Friend|13800000000|1|oldfriend|0"});
}

TEST(SwShapes, CheckpointedWriteAheadLogDatabaseIsReadInFull)
{
    // Phones keep MM.sqlite in write-ahead-log mode: bytes 18 and 19 of the
    // header are 2, and a checkpointed file holds every row.
    TempDir work;
    swtest::WeChatAccountFixture account(work.path());
    std::string bytes = readFile(work.file("MM.sqlite"));
    bytes[18] = bytes[19] = 2;
    writeFile(work.file("MM.sqlite"), bytes);

    ASSERT_EQ(swtest::runSwOn(work.path(), 1), 0);

    size_t live = 0, deleted = 0;
    for (const swtest::FixtureChat &chat : account.chats) {
        live += chat.live.size();
        deleted += chat.deleted.size();
    }
    EXPECT_EQ(swtest::queryRows(work.file("target.sqlite.db"),
                                "SELECT obtainWay, count(*) FROM WC_Chat GROUP BY obtainWay ORDER BY obtainWay"),
              (std::vector<std::string>{"1|" + std::to_string(live), "2|" + std::to_string(deleted)}));
}

TEST(SwShapes, AChatTableThatCannotBeReadIsCountedAndTheOthersAreRead)
{
    TempDir work;
    swtest::WeChatAccountFixture account(work.path());
    const std::string table = swtest::chatTableOf(swtest::WeChatAccountFixture::FRIEND);
    const std::vector<std::string> root =
        swtest::queryRows(work.file("MM.sqlite"), "SELECT rootpage FROM sqlite_master WHERE name='" + table + "'");
    ASSERT_EQ(root.size(), 1u);
    std::string bytes = readFile(work.file("MM.sqlite"));
    bytes.replace((std::stoul(root[0]) - 1) * PAGE_SIZE, PAGE_SIZE, std::string(PAGE_SIZE, '\xFF'));
    writeFile(work.file("MM.sqlite"), bytes);

    std::string errors;
    ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0);
    EXPECT_EQ(errors, "sw: 1 of 4 chat tables of MM.sqlite could not be read: database disk image is malformed; "
                      "damaged tables of MM.sqlite: " + table + " (40 rows its read missed added)\n");
    EXPECT_EQ(readFile(work.file("target.sqlite.pg")), "100");
    // The room's live messages are all there.
    const swtest::FixtureChat &room = account.chats[1];
    EXPECT_EQ(swtest::queryRows(work.file("target.sqlite.db"),
                                "SELECT count(*) FROM WC_Chat JOIN WC_ChatRoom USING (rcChatId) JOIN WC_Friend "
                                "USING (rcFriendId) WHERE usrName='" + room.userName + "' AND WC_Chat.obtainWay=1"),
              std::vector<std::string>{std::to_string(room.live.size())});
}

TEST(SwShapes, ChatTablesReadOnlyInPartKeepTheirRowsAndTheCarvedOnes)
{
    struct Case {
        std::vector<int> damagedLeaves;
        const char *live; // count, distinct texts, highest local id
        const char *warning;
        std::vector<int> added; // by table, the rows added to its read
    };
    std::vector<std::string> tables;
    for (int t = 0; t < 3; ++t)
        tables.push_back(swtest::chatTableOf("wxid_partly" + std::to_string(t)));
    std::sort(tables.begin(), tables.end());
    const std::string malformed = ": database disk image is malformed; damaged tables of MM.sqlite: ";
    // Every live row is live in the result: 133 of each table (139, less
    // the 6 deleted), SQLite's up to the damage and the carver's past it.
    // The damaged leaf has no page type, but its table's pointer names it
    // and its cell pointers hold: its rows are live.
    const char *const EVERY_LIVE_ROW = "399|399|139";
    const Case cases[] = {
        {{5, 5, 5}, EVERY_LIVE_ROW, "3 of 3 chat tables of MM.sqlite could be read only in part (300 messages "
                                    "before the failure)", {33, 33, 33}},
        {{0, 5, 5}, EVERY_LIVE_ROW, "1 of 3 chat tables of MM.sqlite could not be read, 2 only in part (200 "
                                    "messages before the failure)", {33, 33, 133}},
        // No table gives a row, the carver does: no failure either.
        {{0, 0, 0}, EVERY_LIVE_ROW, "3 of 3 chat tables of MM.sqlite could not be read", {133, 133, 133}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        TempDir work;
        std::vector<std::string> carvable;
        partlyReadableChats(work.path(), c.damagedLeaves, carvable);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        std::string damaged;
        for (size_t t = 0; t < tables.size(); ++t)
            damaged += (t > 0 ? ", " : "") + tables[t] + " (" + std::to_string(c.added[t]) + " rows its read missed added)";
        EXPECT_EQ(errors, std::string("sw: ") + c.warning + malformed + damaged + "\n");
        EXPECT_EQ(readFile(work.file("target.sqlite.pg")), "100");
        const std::string result = work.file("target.sqlite.db");
        EXPECT_EQ(swtest::queryRows(result, "SELECT count(*), count(DISTINCT message), max(mesLocalId) FROM WC_Chat "
                                            "WHERE obtainWay=1"),
                  std::vector<std::string>{c.live});
        std::vector<std::string> carved = swtest::queryRows(result, "SELECT message FROM WC_Chat WHERE obtainWay=2");
        std::sort(carved.begin(), carved.end());
        std::sort(carvable.begin(), carvable.end());
        EXPECT_EQ(carved, carvable);
    }
}

TEST(SwShapes, ARootLeafWhosePointersGoAstrayGivesEachLiveRowOnceAndLive)
{
    // SQLite reads the cell that every pointer names once per pointer, or
    // stops at a pointer past the page; the carver reads every whole cell of
    // the page as live.
    const unsigned PAST_THE_PAGE = 0xFFF0;
    struct Case {
        const char *name;
        std::function<void(const std::string &, const std::string &)> damage;
        const char *readFailure; // what sw says of it before the damaged table
        const char *departures;  // and after it
    };
    const Case cases[] = {
        {"every pointer names the first cell", testsupport::aimRootPointersAtOneCell, "",
         " (10 rows of its read left out, 10 rows its read missed added)"},
        {"the 5th pointer lies past the page",
         [](const std::string &path, const std::string &table) {
             testsupport::pointRootLeafCell(path, table, 4, PAST_THE_PAGE);
         },
         "1 of 1 chat tables of MM.sqlite could be read only in part (4 messages before the failure): "
         "database disk image is malformed; ",
         " (7 rows its read missed added)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        std::vector<std::string> live;
        std::string deleted;
        const std::string table = oneLeafChat(work.file("MM.sqlite"), live, deleted);
        c.damage(work.file("MM.sqlite"), table);
        std::string errors;
        ASSERT_EQ(swtest::runSwOn(work.path(), 2, &errors), 0) << errors;
        EXPECT_EQ(errors, "sw: " + std::string(c.readFailure) + "damaged tables of MM.sqlite: " + table +
                              c.departures + "\n");
        const std::string result = work.file("target.sqlite.db");
        std::vector<std::string> shown = swtest::queryRows(result, "SELECT message FROM WC_Chat WHERE obtainWay=1");
        std::sort(shown.begin(), shown.end());
        std::sort(live.begin(), live.end());
        EXPECT_EQ(shown, live);
        EXPECT_EQ(swtest::queryRows(result, "SELECT message FROM WC_Chat WHERE obtainWay<>1"),
                  std::vector<std::string>{deleted});
        EXPECT_EQ(swtest::queryRows(result, "SELECT count(DISTINCT mesLocalId) FROM WC_Chat WHERE obtainWay=1"),
                  std::vector<std::string>{"11"});
        EXPECT_EQ(swtest::queryRows(result, "SELECT chatNum, rcChatNum FROM WC_Friend"),
                  std::vector<std::string>{"12|1"});
    }
}

TEST(SwShapes, AFileSizeLimitFailsTheWriteInsteadOfKillingTheRun)
{
    // Room for the progress file, not for the result database.
    const rlim_t ROOM = 1024;
    TempDir work;
    swtest::WeChatAccountFixture account(work.path());
    const std::vector<std::string> inputs = filesIn(work.path());
    std::string errors;
    int code = 0;
    {
        testsupport::ScopedFileSizeLimit limit(ROOM);
        code = swtest::runSwOn(work.path(), 2, &errors);
    }
    EXPECT_EQ(code, 1) << "not killed, but unable to write its result";
    EXPECT_EQ(errors.rfind("sw: cannot write ", 0), 0u) << errors;
    EXPECT_EQ(filesIn(work.path()), inputs) << "neither a cut result nor a progress file is left";
}
