#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <regex>
#include <thread>
#include <vector>

#include "ReportLog.h"

namespace {

const int WRITERS = 8;
const int LINES_EACH = 400;

TEST(ReportLog, LinesStayWholeUnderConcurrentWritersAndFollowEarlierRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("error.log");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Text));
        earlier.write("earlier run-\r\n");
    }
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));

    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&log, w] {
            for (int i = 0; i < LINES_EACH; ++i)
                appendReportLine(log, "writer " + std::to_string(w) + " line " + std::to_string(i),
                                 std::string("Documents/0123456789abcdef0123456789abcdef"));
        });
    for (std::thread &writer : writers)
        writer.join();
    log.close();

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::string text = written.readAll().toStdString();
    ASSERT_EQ(text.rfind("earlier run-\r\n", 0), 0u);
    const std::regex line("writer ([0-9]) line ([0-9]+)-Documents/0123456789abcdef0123456789abcdef");
    std::vector<int> next(WRITERS, 0);
    size_t at = std::string("earlier run-\r\n").size();
    int lines = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::smatch parts;
        const std::string one = text.substr(at, end - at);
        ASSERT_TRUE(std::regex_match(one, parts, line)) << one;
        const int writer = std::stoi(parts[1]);
        EXPECT_EQ(std::stoi(parts[2]), next[writer]++);
        ++lines;
        at = end + 2;
    }
    EXPECT_EQ(lines, WRITERS * LINES_EACH);
}

TEST(ReportLog, TextsEndAtTheirFirstZeroByte)
{
    QTemporaryDir dir;
    QFile log(dir.filePath("error.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));
    appendReportLine(log, std::string("sms.db\0 tail", 12), "key");
    log.close();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("sms.db-key\r\n"));
}

} // namespace
