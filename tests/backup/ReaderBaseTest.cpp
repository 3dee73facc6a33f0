#include <cstdlib>
#include <chrono>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingTest.h"
#include "ReportRecorder.h"
#include "carve/SeekProgressIndicator.h"
#include "TempDir.h"
#include "app.h"
#include "reader_database.h"
#include "backup_manage.h"
#include "despatch.h"

namespace {

using commom::details::app;
using commom::details::backup_manage;
using commom::utils::singleton;
using quelt::sqlite::SeekProgressIndicator;
using testsupport::Report;
using testsupport::ReportRecorder;
using namespace commom::details;

// Operations of the stepped reader's steps, past the channel's last.
const int STEP_OPERATION = 30;

// A reader of one or two steps that reports as the built-in readers do, and
// names its file as the first step of their seek does.
class SteppedReader : public app {
public:
    SteppedReader(std::string dir, int steps) : dir(std::move(dir)), steps(steps) {}
    void seek(std::string) override
    {
        for (int step = 0; step < steps; ++step) {
            const uint32_t operation = STEP_OPERATION + step;
            report_started(operation, step);
            found = first_database(dir).path;
            if (found.empty())
                report(operation, TYPE_ERROR, "missing");
            else
                report_finished(operation, step);
        }
    }
    int step_count() override { return steps; }

    std::string dir;
    int steps;
    std::string found;
};

TEST(ReaderBase, KeepsTheFirstPathOfAFileIdAndSwapsItsMap)
{
    SteppedReader reader("/nowhere", 1);
    reader.add_file({"b", "first"});
    reader.add_file({"b", "second"});
    reader.add_file({"a", "other"});
    EXPECT_EQ((std::map<std::string, std::string>{{"a", "other"}, {"b", "first"}}), reader.file_map);

    std::map<std::string, std::string> files{{"c", "swapped"}};
    reader.swap_file_map(files);
    EXPECT_EQ((std::map<std::string, std::string>{{"c", "swapped"}}), reader.file_map);
    EXPECT_EQ(2u, files.size());
}

// A domain's files are handed over at once: the map is the one add_file
// makes of them one after another, the first path of a fileID kept.
TEST(ReaderBase, FilesHandedOverAtOnceMakeTheMapOfFilesAddedOneByOne)
{
    using file_list = std::vector<std::pair<std::string, std::string>>;
    // fileIDs listed several times each in no order, many of them alike in
    // their first eight bytes or more.
    file_list many;
    const int MANY = 500;
    const int DISTINCT = 97;
    for (int i = 0; i < MANY; ++i) {
        const int id = i * 31 % DISTINCT;
        many.emplace_back(std::string(id % 3 * 4, 'f') + std::string(8, '0') + std::to_string(id),
                          "path " + std::to_string(i));
    }
    const std::string withZero("a\0", 2);
    const file_list cases[] = {
        {},
        {{"b", "only"}},
        {{"c", "1"}, {"a", "2"}, {"b", "3"}},
        {{"b", "first"}, {"c", "x"}, {"b", "second"}, {"a", "other"}, {"c", "y"}, {"b", "third"}},
        {{"a", "same"}, {"a", "same"}, {"a", "other"}},
        {{"ab", "1"}, {"a", "2"}, {"", "3"}, {"ab", "4"}, {"", "5"}},
        {{withZero, "1"}, {"a", "2"}, {withZero, "3"}, {"a", "4"}},
        {{"123456789", "1"}, {"12345678", "2"}, {"1234567890", "3"}, {"12345678", "4"}, {"123456789", "5"}},
        many,
    };
    for (const file_list &files : cases) {
        SCOPED_TRACE(files.size());
        SteppedReader oneByOne("/nowhere", 1);
        for (const auto &file : files)
            oneByOne.add_file(file);
        EXPECT_EQ(oneByOne.file_map, app::file_map_of(files));
    }
}

TEST(ReaderBase, HasOneStepUnlessAReaderSaysOtherwise)
{
    struct OneStep : app {
        void seek(std::string) override {}
    } reader;
    EXPECT_EQ(1, reader.step_count());
}

using ReaderReports = RecordingTest;

TEST_F(ReaderReports, StepsReportTheirShareOfTheWholeScan)
{
    const std::string fileID(40, 'f');
    testsupport::writeFile(dir.file(fileID), "db");
    // Readers of 1, 1, 2 and 2 steps: seven sevenths with the other photos.
    const double width = 100.0 / 7;
    SteppedReader calendar(dir.path(), 2);
    calendar.add_file({fileID, "Library/Calendar/Calendar.sqlitedb"});
    calendar.progress_start = 2 * width;
    calendar.progress_width = width;
    calendar.seek("");

    EXPECT_EQ(dir.file(fileID), calendar.found);
    EXPECT_EQ((std::vector<Report>{{OP_SCAN, TYPE_PROGRESS, 2 * width, "", ""},
                                   {STEP_OPERATION, TYPE_STARTED, 2 * width, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 3 * width, "", ""},
                                   {STEP_OPERATION, TYPE_FINISHED, 3 * width, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 3 * width, "", ""},
                                   {STEP_OPERATION + 1, TYPE_STARTED, 3 * width, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 4 * width, "", ""},
                                   {STEP_OPERATION + 1, TYPE_FINISHED, 4 * width, "", ""}}),
              recorder.reports());
}

TEST_F(ReaderReports, AReaderWithoutItsFileStartsAndFails)
{
    SteppedReader empty(dir.path(), 1);
    SteppedReader missing(dir.path(), 1);
    missing.add_file({std::string(40, '0'), "Library/SMS/sms.db"});
    for (SteppedReader *reader : {&empty, &missing}) {
        reader->progress_start = 10;
        reader->progress_width = 20;
        reader->seek("");
    }
    const std::vector<Report> once{{OP_SCAN, TYPE_PROGRESS, 10, "", ""},
                                   {STEP_OPERATION, TYPE_STARTED, 10, "", ""},
                                   {STEP_OPERATION, TYPE_ERROR, 0, "missing", ""}};
    std::vector<Report> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, recorder.reports());
}

TEST(ReaderBase, CarvesWithAllButTwoCoresAndAtLeastOne)
{
    const std::pair<unsigned, uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(c.second, app::carve_threads(c.first)) << c.first << " cores";
}

// A reader whose carve the test drives by hand.
struct CarvingReader : app {
    void seek(std::string) override {}
    using app::carve_with_progress;
    using app::poll_progress;
};

TEST_F(ReaderReports, PollerReportsTheShareOfPagesDoneUntilTheCarveCompletes)
{
    CarvingReader reader;
    reader.progress_start = 20;
    reader.progress_width = 10;
    SeekProgressIndicator done(8);
    done.complete();
    reader.poll_progress(OP_CONTACT, done);
    EXPECT_TRUE(recorder.reports().empty());

    // A carver that has not counted its pages at the first looks is still
    // followed once it has.
    SeekProgressIndicator running;
    std::thread poller(&CarvingReader::poll_progress, &reader, OP_CONTACT, std::cref(running));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(recorder.reports().empty());
    running.init(8);
    running.inc(2, 5);
    recorder.waitFor([](const std::vector<Report> &reports) { return reports.size() >= 2; });
    running.complete();
    poller.join();
    const std::vector<Report> got = recorder.reports();
    ASSERT_GE(got.size(), 2u);
    ASSERT_EQ(0u, got.size() % 2);
    for (size_t i = 0; i < got.size(); i += 2) {
        EXPECT_EQ((Report{OP_SCAN, TYPE_PROGRESS, 22.5, "", ""}), got[i]);
        EXPECT_EQ((Report{OP_CONTACT, TYPE_PROGRESS, 22.5, "", ""}), got[i + 1]);
    }
}

TEST_F(ReaderReports, ACarveThatThrowsStillEndsItsPoller)
{
    CarvingReader reader;
    SeekProgressIndicator indicator(8);
    EXPECT_THROW(reader.carve_with_progress(OP_CONTACT, indicator, [] { throw std::runtime_error("no thread"); }),
                 std::runtime_error);
    unsigned total = 0, done = 0, records = 0;
    unsigned long long elapsed = 0;
    bool completed = false;
    indicator.get(total, elapsed, done, records, completed);
    EXPECT_TRUE(completed);
}

class AppleTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *zone = std::getenv("TZ");
        savedZone = zone ? zone : "";
        hadZone = zone != nullptr;
    }
    void TearDown() override
    {
        if (hadZone)
            ::setenv("TZ", savedZone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    static void useZone(const char *zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

    std::string savedZone;
    bool hadZone = false;
};

TEST_F(AppleTime, IsLocalTimeOfTheWholeSecond)
{
    struct Case {
        const char *zone;
        double appleSeconds;
        const char *text;
    };
    const Case cases[] = {
        {"UTC0", 0, "2001-01-01 00:00:00"},
        {"CST-8", 0, "2001-01-01 08:00:00"},
        {"UTC0", -978307300, "1970-01-01 00:01:40"},
        {"UTC0", 600000000.9, "2020-01-06 10:40:00"},
        {"UTC0", 1e300, ""},
        {"UTC0", -1e300, ""},
    };
    for (const Case &c : cases) {
        useZone(c.zone);
        EXPECT_EQ(QString(c.text), app::apple_time_text(c.appleSeconds)) << c.zone << " " << c.appleSeconds;
    }
}

} // namespace
