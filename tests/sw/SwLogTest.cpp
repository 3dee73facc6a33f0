// sw reads MM.sqlite and the contact database with the logs the WeChat
// reader copies beside them, as SQLite reads each pair, and writes nothing
// into its input folder.
#include "LoggedChanges.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WalFixture.h"
#include "WeChatFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using swtest::WeChatAccountFixture;
using testsupport::LogCase;
using testsupport::LogDamage;
using testsupport::LoggedChanges;
using testsupport::LoggedDatabase;
using testsupport::numbered;
using testsupport::PairRead;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const char *const LOG = "-wal";

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesOf(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The texts of the messages of the chat tables that SQLite's read of the pair
// holds.
std::vector<std::string> liveMessages(const LoggedDatabase &database, const std::vector<std::string> &tables)
{
    const PairRead pair(database.path, database.walPath);
    std::vector<std::string> texts;
    for (const std::string &table : tables) {
        if (pair.column("SELECT count(*) FROM sqlite_master WHERE name = '" + table + "'") == std::vector<std::string>{"0"})
            continue;
        for (const std::string &text : pair.column("SELECT Message FROM " + table))
            texts.push_back(text);
    }
    return texts;
}

const LogCase ONLY_IN_LOG{"every table in the log", testsupport::LogChange::TABLES_ONLY_IN_LOG, LogDamage::NONE};

// Each log case of MM.sqlite, beside a contact database whose every table
// lives in its log: the live messages are SQLite's read of the pair, the
// friends are those of the contact database's, a log SQLite does not read
// whole is said, and the input folder is left as it was.
TEST(SwLog, TheLiveRowsAreSQLitesReadOfEachPairAndTheInputFolderIsLeftAsItWas)
{
    TempDir fixtures;
    WeChatAccountFixture account(fixtures.path());
    std::vector<std::string> tables;
    for (const swtest::FixtureChat &chat : account.chats)
        tables.push_back(swtest::chatTableOf(chat.userName));
    const std::string friendTable = tables.front();
    const LoggedChanges changes{
        fixtures.file("MM.sqlite"),
        numbered("INSERT INTO " + friendTable + " (CreateTime, Message, Type, Des) VALUES "
                   "(1600000000 + %d, 'logged message %d', 1, 0)",
                   {101, 102, 103}),
        numbered("DELETE FROM " + friendTable + " WHERE MesLocalID = %d", {2, 5}),
        numbered("UPDATE " + friendTable + " SET Message = 'edited message %d' WHERE MesLocalID = %d", {3, 4}),
        friendTable};
    TempDir contactsFolder;
    const LoggedDatabase contacts = testsupport::writeLogCase(
        contactsFolder.path(), "WCDB_Contact.sqlite", {fixtures.file("WCDB_Contact.sqlite"), {}, {}, {}, ""}, ONLY_IN_LOG);
    const std::vector<std::string> friends =
        sorted(PairRead(contacts.path, contacts.walPath).column("SELECT userName FROM Friend"));

    for (const LogCase &logCase : testsupport::logCases()) {
        SCOPED_TRACE(logCase.name);
        TempDir logged;
        const LoggedDatabase mm = testsupport::writeLogCase(logged.path(), "MM.sqlite", changes, logCase);
        TempDir input;
        TempDir output;
        writeFile(input.file("MM.sqlite"), readFile(mm.path));
        writeFile(input.file("MM.sqlite") + LOG, readFile(mm.walPath));
        writeFile(input.file("WCDB_Contact.sqlite"), readFile(contacts.path));
        writeFile(input.file("WCDB_Contact.sqlite") + LOG, readFile(contacts.walPath));
        writeFile(input.file("fts_message.db"), readFile(fixtures.file("fts_message.db")));
        const auto before = filesOf(input.path());

        std::string errors;
        ASSERT_EQ(swtest::runSw({"-t", "2", "-d", input.path(), "-o", output.path(), "-f", "target.sqlite"}, &errors), 0)
            << errors;
        const std::string result = output.file("target.sqlite.db");
        EXPECT_EQ(sorted(liveMessages(mm, tables)),
                  sorted(swtest::queryRows(result, "SELECT message FROM WC_Chat WHERE obtainWay = 1")));
        const std::vector<std::string> listed = sorted(swtest::queryRows(result, "SELECT usrName FROM WC_Friend"));
        EXPECT_TRUE(std::includes(listed.begin(), listed.end(), friends.begin(), friends.end()));
        EXPECT_EQ(logCase.damage != LogDamage::NONE, errors.find(input.file("MM.sqlite") + LOG) != std::string::npos)
            << errors;
        EXPECT_EQ(before, filesOf(input.path())) << "sw writes nothing into its input folder";
    }
}

} // namespace
