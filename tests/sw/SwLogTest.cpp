// sw on an account's MM.sqlite with its write-ahead log beside it, as the
// WeChat reader hands them over: the messages shown live are SQLite's read
// of the pair, each in its chat; those the log's commits deleted, and those
// of frames SQLite does not apply, are recovered as deleted, once each, in
// their chats or among the lost messages; a damaged log is said; the input
// folder is left as it was.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "LogJudge.h"
#include "SwContract.h"
#include "SwRun.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(changedFiles(before, swtest::snapshot(input)), std::vector<std::string>()) << "in sw's input folder";
    run.succeeded = code == 0;
    const std::string result = output.file(std::string(swcontract::TARGET_NAME) + swcontract::RESULT_SUFFIX);
    run.shown = swtest::shownChats(account, result);
    return run;
}

TEST(SwLog, ShowsWhatSQLiteReadsOfThePairAndRecoversWhatTheLogDeleted)
{
    for (LogShape shape : everyLogShape()) {
        SCOPED_TRACE(nameOf(shape));
        const TempDir folder;
        const ChatTreesAccount account(folder.path(), ChatTreesAccount::wide(), shape);
        LogReader reader = swtest::swLogReader(account);
        reader.recover = [&account](const std::string &path, const std::string &walPath) {
            return runSw(account, path, walPath);
        };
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

namespace {

// Every row that a state of the log's history holds and that SQLite's read of
// the pair does not give is recovered deleted, once, in its own chat: the
// histories phones leave, written by SQLite, at the page sizes they use.
TEST(SwLog, EveryStateOfTheLogsHistoryIsRecoveredOnceInItsOwnChat)
{
    using History = ChatTreesAccount::History;
    struct Case {
        History history;
        unsigned pageSize;
        const char *name;
    };
    const Case cases[] = {{History::RESTARTED, 1024, "restarted, 1024"},
                          {History::RESTARTED, 4096, "restarted, 4096"},
                          {History::RESTARTED, 8192, "restarted, 8192"},
                          {History::RESTARTED, 65536, "restarted, 65536"},
                          {History::FOUR_CHECKPOINTS, 4096, "four checkpoints"},
                          {History::VACUUM, 4096, "a VACUUM last"},
                          {History::DROPPED_AND_CREATED, 4096, "a table dropped, one created"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir folder;
        ChatTreesAccount::Layout layout = ChatTreesAccount::wide();
        layout.pageSize = c.pageSize;
        const ChatTreesAccount account(folder.path(), layout, c.history);
        if (c.history == History::RESTARTED || c.history == History::FOUR_CHECKPOINTS) {
            ASSERT_TRUE(framesUnapplied(account.logged())) << "no stale frames past the newest generation";
        }
        const std::vector<Fault> faults = judgeLogged(swtest::swLogReader(account), account.logged());
        EXPECT_TRUE(faults.empty()) << describe(faults);
    }
}

} // namespace
