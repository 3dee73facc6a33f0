#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "app_safari.h"
#include "despatch.h"

namespace {

using commom::details::app_safari;
using testsupport::BackupBuilder;
using Storage = BackupBuilder::Storage;
using namespace commom::details;

const char *const SAFARI = "AppDomain-com.apple.mobilesafari";
const char *const HISTORY = "Library/Safari/History.db";

std::vector<testsupport::Report> reports(const std::string &failure = "")
{
    return testsupport::readerReports({{OP_SAFARI, failure}});
}

using SafariReader = RecordingTest;

// Visits are stored out of time order; one page is visited three times.
const char *const VISITS = "INSERT INTO history_items (id, url) VALUES (1, 'https://example.org/'),"
                           " (2, 'https://example.com/news'), (3, 'https://example.net/');"
                           "INSERT INTO history_visits (history_item, visit_time, title) VALUES"
                           " (1, 600000300.5, 'Example'), (2, 0, 'News \xe6\x96\xb0\xe9\x97\xbb'),"
                           " (1, 600000000.9, 'Example'), (3, 600000100, NULL), (3, 600000200, ''),"
                           " (1, 600000400, 'Example again');";

TEST_F(SafariReader, ListsTitledVisitsOldestFirstInLocalTime)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(SAFARI, HISTORY, testsupport::databaseBytes(std::string(testsupport::HISTORY_DB_SCHEMA) + VISITS));
    const auto before = testsupport::folderSnapshot(builder.folder());

    struct Zone {
        const char *name;
        std::vector<std::string> times;
    };
    const Zone zones[] = {
        {"UTC0", {"2001-01-01 00:00:00", "2020-01-06 10:40:00", "2020-01-06 10:45:00", "2020-01-06 10:46:40"}},
        {"Asia/Shanghai", {"2001-01-01 08:00:00", "2020-01-06 18:40:00", "2020-01-06 18:45:00", "2020-01-06 18:46:40"}},
    };
    for (const Zone &zone : zones) {
        testsupport::ScopedTimeZone timeZone(zone.name);
        auto reader = testsupport::readerOf<app_safari>(builder);
        reader.seek("");
        ASSERT_EQ(4u, reader.safari_items.size()) << zone.name;
        const std::vector<std::pair<std::string, std::string>> titledUrls{
            {"News \xe6\x96\xb0\xe9\x97\xbb", "https://example.com/news"},
            {"Example", "https://example.org/"},
            {"Example", "https://example.org/"},
            {"Example again", "https://example.org/"}};
        for (size_t i = 0; i < titledUrls.size(); ++i) {
            const auto &item = reader.safari_items[i];
            EXPECT_EQ(titledUrls[i].first, item.title.toStdString()) << i;
            EXPECT_EQ(titledUrls[i].second, item.url.toStdString()) << i;
            EXPECT_EQ(zone.times[i], item.visitTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(0, item.checkState);
        }
    }
    EXPECT_EQ(testsupport::twice(reports()), recorder.reports());
    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));
}

TEST_F(SafariReader, AHistoryWithoutVisitsFinishesEmpty)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(SAFARI, HISTORY,
                 testsupport::databaseBytes(std::string(testsupport::HISTORY_DB_SCHEMA) +
                                            "INSERT INTO history_items (url) VALUES ('https://example.org/');"));
    auto reader = testsupport::readerOf<app_safari>(builder);
    reader.seek("");
    EXPECT_TRUE(reader.safari_items.empty());
    EXPECT_EQ(reports(), recorder.reports());
}

TEST_F(SafariReader, ReportsWhyTheHistoryCannotBeRead)
{
    struct Case {
        const char *name;
        std::string folder;
        std::string content;
        Storage storage;
        const char *failure;
    };
    const std::string history = testsupport::databaseBytes(testsupport::HISTORY_DB_SCHEMA);
    const Case cases[] = {
        {"no file", "", "", Storage::Flat, "History.db not exsit"},
        {"not stored", dir.file("missing"), history, Storage::Missing, "History.db not exsit"},
        {"unopenable", testsupport::unopenableFolder(dir.path()), history, Storage::TwoLevel, "History.db open fail"},
        {"not a database", dir.file("garbage"), std::string(4096, 'x'), Storage::Flat, "query sql error"},
        {"other tables", dir.file("other"), testsupport::databaseBytes("CREATE TABLE history_items (url TEXT);"),
         Storage::Flat, "query sql error"},
    };
    for (const Case &c : cases) {
        const auto run = seekOneFileBackup<app_safari>(c.folder, SAFARI, HISTORY, c.content, c.storage);
        EXPECT_TRUE(run.reader.safari_items.empty()) << c.name;
        EXPECT_EQ(reports(c.failure), run.reports) << c.name;
    }
}

} // namespace
