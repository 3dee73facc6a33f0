#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "RecordingTest.h"
#include "WholeScanFixture.h"
#include "app_wchat.h"
#include "backup.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;

using Accessors = RecordingTest;

template <typename Reader>
std::vector<std::shared_ptr<Reader>> readersOf(const std::shared_ptr<backup> &b)
{
    std::vector<std::shared_ptr<Reader>> found;
    for (const auto &reader : b->apps) {
        if (auto r = std::dynamic_pointer_cast<Reader>(reader))
            found.push_back(r);
    }
    return found;
}

template <typename Result>
size_t sizeOf(backup &b, void (backup::*list)(Result &))
{
    Result out;
    (b.*list)(out);
    return out.size();
}

// Safari's history has a reader in the home domain (older phones) and one in
// Safari's own.
TEST_F(Accessors, CopyFromTheFirstReaderOfTheirKind)
{
    BackupBuilder(dir.path())
        .file("HomeDomain", "Library/Safari/History.db", "")
        .file("AppDomain-com.apple.mobilesafari", "Library/Safari/History.db", "")
        .file("HomeDomain", "Library/Calendar/Calendar.sqlitedb", "")
        .file("HomeDomain", "Library/SMS/sms.db", "")
        .writeManifestDb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();
    const auto histories = readersOf<app_safari>(b);
    ASSERT_EQ(2u, histories.size());
    histories[0]->safari_items.resize(1);
    histories[0]->safari_items[0].title = "first";
    histories[1]->safari_items.resize(3);
    const auto calendar = readersOf<app_calendar>(b).front();
    calendar->calendar_items.resize(1);
    calendar->reminder_items.resize(2);
    const auto messages = readersOf<app_message>(b).front();
    messages->message_items.push_back({7, "Zhang", "", "3", 0, false});

    std::vector<SafariDataItem> visits(5);
    std::vector<CalendarDataItem> events(5);
    std::vector<RemindersDataItem> reminders;
    std::vector<TextmsgDataItem> conversations(4);
    b->list_all_safari(visits);
    b->list_all_calendar(events);
    b->list_all_reminder(reminders);
    b->list_all_message_items(conversations);
    messages->message_items.clear();

    ASSERT_EQ(1u, visits.size());
    EXPECT_EQ("first", visits[0].title);
    EXPECT_EQ(1u, events.size());
    EXPECT_EQ(2u, reminders.size());
    ASSERT_EQ(1u, conversations.size());
    EXPECT_EQ(7, conversations[0].handleId);
}

// The user interface copies a step's results on the report of its end, while
// the reader's next step (reminders after events, notes' attachments after
// notes, attachments after WeChat pictures) is still to run.
TEST_F(Accessors, CopyAFinishedStepWithoutWaitingForTheReadersLaterSteps)
{
    using Copy = std::function<size_t(backup &)>;
    const std::map<int, Copy> copies = {
        {OP_CALENDAR, [](backup &b) { return sizeOf(b, &backup::list_all_calendar); }},
        {OP_NOTE, [](backup &b) { return sizeOf(b, &backup::list_all_notes); }},
        {OP_WCHAT_PHOTO, [](backup &b) { return sizeOf(b, &backup::wchat_list_all_photos); }},
    };
    const size_t WAITED = SIZE_MAX;
    const BackupBuilder builder = testsupport::wholeBackup(dir.file("backup"));
    builder.writeManifestDb();
    const auto b = std::make_shared<backup>(builder.folder());
    std::map<int, size_t> copied;
    catalogue->channel().set_notify_callback([&](int operation, int type, double, std::string, std::string) {
        const auto copy = copies.find(operation);
        if (type != TYPE_FINISHED || copy == copies.end())
            return;
        // From another thread, as the user interface would, while this one waits.
        std::packaged_task<size_t()> task([b, run = copy->second] { return run(*b); });
        std::future<size_t> size = task.get_future();
        std::thread(std::move(task)).detach();
        copied[operation] = size.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? size.get() : WAITED;
    });
    ASSERT_TRUE(b->seek(APP_ALL, ""));
    ASSERT_TRUE(waitForScanEnd(b));
    // The sample's WeChat picture belongs to no account, so none is listed;
    // what counts there is that the copy came back at once.
    EXPECT_EQ((std::map<int, size_t>{{OP_CALENDAR, 1}, {OP_NOTE, 1}, {OP_WCHAT_PHOTO, 0}}), copied);
}

TEST_F(Accessors, LeaveTheOutputAloneWithoutAReader)
{
    BackupBuilder(dir.path()).file("HomeDomain", "Library/SMS/sms.db", "").writeManifestMbdb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();

    std::vector<NotesDataItem> notes(2);
    std::vector<SafariDataItem> history(3);
    std::map<std::string, std::string> pictures{{"kept", "/x"}};
    std::map<std::string, wchat_account_info> accounts{{"kept", {}}};
    b->list_all_notes(notes);
    b->list_all_safari(history);
    b->mqq_list_all_photos(pictures);
    b->wchat_list_attachments("wxid", pictures);
    b->list_wchat_info(accounts);
    EXPECT_EQ(2u, notes.size());
    EXPECT_EQ(3u, history.size());
    EXPECT_EQ(1u, pictures.size());
    EXPECT_EQ(1u, accounts.size());

    const std::string page = dir.file("page.html");
    EXPECT_FALSE(b->mqq_get_friend_record_html("10001", 1, page, false));
    EXPECT_FALSE(b->wchat_get_friend_record_html("wxid", 1, page, false, dir.path(), "media", false));
    EXPECT_EQ("", b->get_wchat_db_path("wxid"));
    EXPECT_TRUE(testsupport::readFile(page).empty());
}

TEST_F(Accessors, WeChatAccountsAreListedBeforeAnyScanAndUnknownKeysGiveNothing)
{
    BackupBuilder(dir.path()).file("AppDomain-com.tencent.xin", "Documents/MM.sqlite", "").writeManifestMbdb();
    const auto b = std::make_shared<backup>(dir.path());
    std::map<std::string, wchat_account_info> accounts{{"stale", {}}};
    b->list_wchat_info(accounts);
    EXPECT_TRUE(accounts.empty());
    ASSERT_EQ((std::vector<APP>{APP_WCHAT}), b->list_apps());

    const auto wchat = readersOf<app_wchat>(b).front();
    wchat->attachments["wxid_known"] = {{"Documents/a.aud", "/backup/aa/a"}};
    std::map<std::string, std::string> files{{"stale", "/x"}};
    b->wchat_list_attachments("wxid_unknown", files);
    EXPECT_TRUE(files.empty());
    b->wchat_list_attachments("wxid_known", files);
    EXPECT_EQ(wchat->attachments["wxid_known"], files);

    std::vector<WchatDataItem> friends(2);
    b->wchat_list_all_friends("wxid_unknown", friends);
    EXPECT_EQ(2u, friends.size());
}

} // namespace
