#include "common/CommonException.h"
#include "common/CommonLogger.h"
#include "common/Incident.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <type_traits>

using quelt::common::CommonException;
using quelt::common::CommonLogger;
using quelt::common::Incident;
using quelt::common::Logger;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// A logger can only be destroyed through its own type.
static_assert(!std::is_destructible<Logger>::value, "deleting through Logger must not compile");
static_assert(std::is_final<CommonLogger>::value, "CommonLogger must be final");

namespace {
std::string openFailure(CommonLogger &logger, const std::string &path, CommonLogger::LogMode mode)
{
    try {
        logger.open(path, mode, true);
    } catch (const CommonException &e) {
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_EQ(e.getFilename(), "src/CommonLogger");
        EXPECT_EQ(e.getFunctionName(), "open");
        EXPECT_EQ(e.getMessage(), "");
        return e.what();
    }
    return "no exception";
}
} // namespace

TEST(CommonLogger, WritesExactBytesAndFlushesEveryCall)
{
    TempDir dir;
    const std::string path = dir.file("backup.log");
    writeFile(path, "old content that must go");
    CommonLogger logger;
    logger.open(path, CommonLogger::LogMode::NORMAL, true);
    EXPECT_EQ(readFile(path), "");

    std::string expected;
    auto check = [&](const std::string &added) {
        expected += added;
        EXPECT_EQ(readFile(path), expected);
    };
    logger.write("A\0B", 3);
    check(std::string("A\0B", 3));
    logger.writeln("xyz", 2);
    check("xy\n");
    logger.write(std::string("s"));
    check("s");
    logger.writeln(std::string("line"));
    check("line\n");
    logger.writeln("a", "b", "c", "d");
    check("a b c\td\n");
    logger.writeln("src/X", "f", -3, "msg");
    check("msg\tsrc/X|f|-3\n");
    Incident incident;
    incident.set(-1, "Rename [a] to [b] fail, No such file or directory!", "src/FileSystemFacility", "movePath", 753);
    logger.writeln(incident);
    check("Rename [a] to [b] fail, No such file or directory!\tsrc/FileSystemFacility|movePath|753\n");
    logger.writeln(CommonException(-1, "debug text", "src/ResultSet", "getInt", 42));
    check("debug text\tsrc/ResultSet|getInt|42\n");
    logger.flush();
    check("");
    logger.close();
    logger.writeln(std::string("after close"));
    check("");
}

TEST(CommonLogger, RefusedOpens)
{
    TempDir dir;
    CommonLogger logger;
    EXPECT_EQ(openFailure(logger, dir.file("b.log"), CommonLogger::LogMode::BACKUP),
              "logger::LogMode::BACKUP has NOT support");
    logger.writeln(std::string("dropped"));

    logger.open(dir.file("a.log"), CommonLogger::LogMode::NORMAL, false);
    EXPECT_EQ(openFailure(logger, dir.file("c.log"), CommonLogger::LogMode::NORMAL),
              "The CommonLogger instance has been opened!");
    logger.writeln(std::string("first"));
    logger.close();
    logger.close();

    logger.open(dir.file("a.log"), CommonLogger::LogMode::NORMAL, true);
    logger.writeln(std::string("second"));
    EXPECT_EQ(readFile(dir.file("a.log")), "second\n");
    EXPECT_EQ(readFile(dir.file("b.log")), "");
    EXPECT_EQ(readFile(dir.file("c.log")), "");
}

TEST(CommonLogger, ClosedAndUnwritableLoggersDropEverything)
{
    CommonLogger never;
    never.write("x", 1);
    never.writeln("x", 1);
    never.write(std::string("x"));
    never.writeln(std::string("x"));
    never.writeln("a", "b", "c", "d");
    never.writeln("f", "g", 1, "m");
    never.writeln(Incident(-1, "m"));
    never.writeln(CommonException(-1, "m"));
    never.flush();
    never.close();

    TempDir dir;
    CommonLogger unwritable;
    const std::string path = dir.file("missing/parent.log");
    unwritable.open(path, CommonLogger::LogMode::NORMAL, true);
    unwritable.writeln(std::string("lost"));
    EXPECT_EQ(openFailure(unwritable, dir.file("other.log"), CommonLogger::LogMode::NORMAL),
              "The CommonLogger instance has been opened!");
    unwritable.close();
    unwritable.open(dir.file("other.log"), CommonLogger::LogMode::NORMAL, true);
    unwritable.writeln(std::string("kept"));
    EXPECT_EQ(readFile(dir.file("other.log")), "kept\n");
}

TEST(CommonLogger, ConcurrentWritersLeaveWholeLines)
{
    TempDir dir;
    const std::string path = dir.file("threads.log");
    CommonLogger logger;
    logger.open(path, CommonLogger::LogMode::NORMAL, true);
    const int linesPerThread = 1000;
    const std::string padding(300, '.');
    Logger &log = logger; // writers see only the interface, as the device backuper does
    auto writer = [&](const std::string &name) {
        for (int i = 0; i < linesPerThread; ++i)
            log.writeln(name, std::to_string(i), padding, name);
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    first.join();
    second.join();
    logger.close();

    std::istringstream lines(readFile(path));
    std::string line;
    int next[2] = {0, 0};
    while (std::getline(lines, line)) {
        const int who = line.compare(0, 6, "first ") == 0 ? 0 : 1;
        const std::string name = who == 0 ? "first" : "second";
        ASSERT_EQ(line, name + " " + std::to_string(next[who]) + " " + padding + "\t" + name);
        ++next[who];
    }
    EXPECT_EQ(next[0], linesPerThread);
    EXPECT_EQ(next[1], linesPerThread);
}
