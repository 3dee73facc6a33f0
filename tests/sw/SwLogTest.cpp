// sw on an account's MM.sqlite with its write-ahead log beside it, as the
// WeChat reader hands them over: the messages shown live are SQLite's read
// of the pair, each in its chat; those the log's commits deleted, and those
// of frames SQLite does not apply, are recovered as deleted, once each, in
// their chats or among the lost messages; a damaged log is said; the input
// folder is left as it was.
#include "ChatTreesAccount.h"
#include "DamageOracle.h"
#include "LogJudge.h"
#include "SwContract.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using swtest::ChatTreesAccount;
using namespace testsupport;

namespace {

const char *const THREADS = "2";
// The deleted messages the twin's recovery gives, at the least: a few
// hundred, most of them deleted in the log's commits.
const size_t TWIN_DELETED = 250;

std::string chatPlace(int chat)
{
    if (chat == ChatTreesAccount::LOST)
        return "the lost messages";
    return chat == ChatTreesAccount::OTHER_CHAT ? "a chat of no table" : "chat " + std::to_string(chat);
}

std::string rowKey(const ChatTreesAccount::Row &row)
{
    return chatPlace(row.chat) + " row " + std::to_string(row.rowid);
}

// A deleted message is where it should be at a place it was at, or in its
// own chat.
bool samePlace(const ShownRow &was, const ShownRow &shown)
{
    const size_t row = shown.key.find(" row ");
    return shown.place == was.place || (row != std::string::npos && shown.key.compare(0, row, shown.place) == 0);
}

// The names of the files that one snapshot of a folder holds and the other
// does not hold as they are.
std::vector<std::string> changedFiles(const std::map<std::string, std::string> &before,
                                      const std::map<std::string, std::string> &after)
{
    std::vector<std::string> changed;
    for (const auto *files : {&before, &after}) {
        const auto *other = files == &before ? &after : &before;
        for (const auto &file : *files) {
            const auto same = other->find(file.first);
            if ((same == other->end() || same->second != file.second) &&
                std::find(changed.begin(), changed.end(), file.first) == changed.end())
                changed.push_back(file.first);
        }
    }
    return changed;
}

// sw's recovery of the folder of the file at path, with the log beside it
// (none: the file alone, which sw reads from a copy in a folder of its own).
ReaderRun runSw(const ChatTreesAccount &account, const std::string &path, const std::string &walPath)
{
    const TempDir copy, output;
    std::string input = path.substr(0, path.rfind('/'));
    if (walPath.empty()) {
        writeFile(copy.file(swcontract::MESSAGE_DB), readFile(path));
        input = copy.path();
    }
    const auto before = swtest::snapshot(input);
    ReaderRun run;
    const int code = swtest::runSw({swcontract::OPTION_THREADS, THREADS, swcontract::OPTION_INPUT, input,
                                    swcontract::OPTION_OUTPUT, output.path(), swcontract::OPTION_NAME,
                                    swcontract::TARGET_NAME},
                                   &run.said);
    EXPECT_EQ(code, 0) << run.said;
    EXPECT_EQ(changedFiles(before, swtest::snapshot(input)), std::vector<std::string>()) << "in sw's input folder";
    const std::string result = output.file(std::string(swcontract::TARGET_NAME) + swcontract::RESULT_SUFFIX);
    for (const ChatTreesAccount::Shown &shown : account.shownRows(result))
        run.shown.push_back(
            {shown.known ? rowKey(shown.row) : shown.text, chatPlace(shown.chat), shown.live, shown.text});
    return run;
}

// SQLite's read of every chat table: the account's chats, and any other
// (a chat of no table of the account's, whose rows are told by their texts).
std::vector<ShownRow> readChats(const ChatTreesAccount &account, sqlite3 *db)
{
    std::vector<std::string> tables;
    sqliteRead(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Chat\\_%' ESCAPE '\\'",
               [&tables](sqlite3_stmt *row) { tables.push_back(columnText(row, 0)); });
    std::vector<ShownRow> rows;
    for (const std::string &table : tables) {
        const auto own = std::find(account.tables().begin(), account.tables().end(), table);
        const int chat = own == account.tables().end() ? ChatTreesAccount::OTHER_CHAT
                                                       : static_cast<int>(own - account.tables().begin());
        sqliteRead(db, "SELECT MesLocalID, Message FROM " + table, [&](sqlite3_stmt *row) {
            const std::string text = columnText(row, 1);
            const std::string key = chat >= 0 ? rowKey({chat, columnInteger(row, 0)}) : text;
            rows.push_back({key, chatPlace(chat), true, text});
        });
    }
    return rows;
}

TEST(SwLog, ShowsWhatSQLiteReadsOfThePairAndRecoversWhatTheLogDeleted)
{
    for (LogShape shape : everyLogShape()) {
        SCOPED_TRACE(nameOf(shape));
        const TempDir folder;
        const ChatTreesAccount account(folder.path(), ChatTreesAccount::wide(), shape);
        const LogReader reader{
            [&account](const std::string &path, const std::string &walPath) { return runSw(account, path, walPath); },
            [&account](sqlite3 *db) { return readChats(account, db); }, samePlace, {}};
        if (shape == LogShape::CHANGES_IN_LOG) {
            size_t deleted = 0;
            for (const ShownRow &row : reader.recover(account.logged().checkpointed, "").shown)
                deleted += row.live ? 0 : 1;
            ASSERT_GE(deleted, TWIN_DELETED);
        }
        const std::vector<Fault> faults = judgeLogged(reader, account.logged());
        EXPECT_TRUE(faults.empty()) << describe(faults);
    }
}

} // namespace
