// sw refuses a command line it cannot follow, before it writes anything.
#include "SqliteFixture.h"
#include "SwRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::TempDir;

TEST(SwArguments, BadCommandLinesExitWithUsageAndWriteNothing)
{
    const int USAGE = 2;
    TempDir work;
    const std::string d = work.path();
    const std::string missing = work.file("missing");
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"-d", d, "-o", d, "-f", "target.sqlite"},
        {"-t", "0", "-d", d, "-o", d, "-f", "target.sqlite"},
        {"-t", "abc", "-d", d, "-o", d, "-f", "target.sqlite"},
        {"-t", "-3", "-d", d, "-o", d, "-f", "target.sqlite"},
        {"-t", "99999999999", "-d", d, "-o", d, "-f", "target.sqlite"},
        {"-t", "1", "-d", missing, "-o", d, "-f", "target.sqlite"},
        {"-t", "1", "-d", d, "-o", missing, "-f", "target.sqlite"},
        {"-t", "1", "-d", d, "-o", d, "-f", "../target.sqlite"},
        {"-t", "1", "-d", d, "-o", d, "-f", ""},
        {"-t", "1", "-d", d, "-o", d, "-f", "target.sqlite", "-x", "1"},
        {"-t", "1", "-t", "2", "-d", d, "-o", d, "-f", "target.sqlite"},
        {"-t", "1", "-d", d, "-o", d, "-f"},
    };
    for (const auto &line : lines) {
        std::string shown;
        for (const std::string &word : line)
            shown += word + " ";
        EXPECT_EQ(swtest::runSw(line), USAGE) << shown;
    }
    EXPECT_TRUE(std::filesystem::is_empty(d));
}

TEST(SwArguments, OptionsMayComeInAnyOrderAndManyThreadsAreCapped)
{
    TempDir work;
    testsupport::SqliteFixture mm(work.file("MM.sqlite"), 4096);
    mm.exec("CREATE TABLE Friend (UsrName TEXT)");
    mm.close();
    EXPECT_EQ(swtest::runSw({"-f", "result", "-o", work.path(), "-t", "1000", "-d", work.path()}), 0);
    EXPECT_EQ(testsupport::readFile(work.file("result.pg")), "100");
    EXPECT_TRUE(std::filesystem::exists(work.file("result.db")));
}
