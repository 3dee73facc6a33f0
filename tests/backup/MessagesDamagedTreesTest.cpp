// One bad child pointer or page header in sms.db costs the conversations
// nothing: every live message the file holds is shown once, live, no row of
// another table or of a free page is shown as a message, the deleted
// messages of the undamaged file are still recovered, and the user learns
// of the damage.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "app_message.h"
#include "despatch.h"

namespace {

using commom::details::app_message;
using testsupport::Report;
using Storage = testsupport::BackupBuilder::Storage;

const char *const HOME = "HomeDomain";
const char *const SMS_DB = "Library/SMS/sms.db";
const int LIVE = 1;

// What the messages reader shows of a backup: per conversation, each
// message's text, its person and whether it is live.
struct Shown {
    std::map<int, std::vector<std::string>> conversations;
    // The names of the group chats, by their conversations' keys.
    std::map<int, std::string> chatNames;
    // The name the conversation list shows of each conversation.
    std::map<int, std::string> names;
    std::vector<std::string> stepMessages;

    std::string said() const
    {
        std::string all;
        for (const std::string &message : stepMessages)
            all += message + "\n";
        return all;
    }

    // "c conversations, m messages, n not live".
    std::string figures() const
    {
        size_t messages = 0;
        size_t notLive = 0;
        for (const auto &conversation : conversations) {
            messages += conversation.second.size();
            for (const std::string &message : conversation.second)
                notLive += message.back() != '1';
        }
        return std::to_string(conversations.size()) + " conversations, " + std::to_string(messages) +
               " messages, " + std::to_string(notLive) + " not live";
    }
};

class MessagesDamagedTreesTest : public RecordingTest {
protected:
    Shown shownOf(const std::string &name, const std::string &smsDb)
    {
        const auto run = seekOneFileBackup<app_message>(dir.file(name), HOME, SMS_DB, smsDb, Storage::Flat);
        Shown shown;
        for (const auto &conversation : run.reader.message_groups) {
            std::vector<std::string> &messages = shown.conversations[conversation.first];
            for (const commom::details::sms_detail &message : conversation.second)
                messages.push_back(message.content + "|" + message.address + "|" +
                                   (message.obtain_way == LIVE ? "1" : "2"));
        }
        for (const auto &chat : run.reader.chat_names)
            shown.chatNames[chat.first] = chat.second.toStdString();
        for (const TextmsgDataItem &item : run.reader.message_items)
            shown.names[item.handleId] = item.name.toStdString();
        for (const Report &report : run.reports)
            if (report.operation == commom::details::OP_SMS && report.type == commom::details::TYPE_MESSAGE)
                shown.stepMessages.push_back(report.msg);
        return shown;
    }

    // The damages the message table's b-tree most often takes, and a
    // pointer at a page of another table or at a free page.
    std::vector<testsupport::TreeDamage> damagesOf(const std::string &path)
    {
        const unsigned freeLeaf = testsupport::freeLeafWithRows(path);
        EXPECT_NE(freeLeaf, 0u);
        return testsupport::treeDamages(
            path, "message",
            {{"the handle table's first leaf", testsupport::leavesInKeyOrder(path, "handle").front()},
             {"the handle table's root", testsupport::rootPageOf(path, "handle")},
             {"a free page of a dropped table's rows", freeLeaf}});
    }

    // A damage of one table.
    struct Damaged {
        std::string table;
        testsupport::TreeDamage damage;
    };
    // Each damaged copy of bytes shows what the undamaged file shows (sound):
    // every message in its conversation with its person, each conversation
    // under its name; and the damaged table is named.
    void expectShownAsUndamaged(const std::string &bytes, const Shown &sound, const std::vector<Damaged> &damages)
    {
        for (const Damaged &damaged : damages) {
            SCOPED_TRACE(damaged.damage.name);
            const Shown shown = shownOf(damaged.damage.name, testsupport::damaged(bytes, damaged.damage));
            EXPECT_EQ(shown.figures(), sound.figures());
            EXPECT_EQ(shown.conversations, sound.conversations);
            EXPECT_EQ(shown.names, sound.names);
            EXPECT_EQ(shown.chatNames, sound.chatNames);
            EXPECT_NE(shown.said().find("table[" + damaged.table + "]"), std::string::npos) << shown.said();
        }
    }

    testsupport::ScopedTimeZone utc{"UTC0"};
};

} // namespace

TEST_F(MessagesDamagedTreesTest, EveryLiveMessageIsShownOnceLiveWhateverOnePointerOrHeaderSays)
{
    const std::string path = dir.file("sms.db");
    testsupport::writeSmsDb(path, testsupport::manyLeavesSmsContent(300, 600, 15));
    const std::string undamaged = testsupport::readFile(path);
    const std::vector<testsupport::TreeDamage> damages = damagesOf(path);
    // SQLite reads a page of another table or a free page as the table's
    // own and says nothing; elsewhere it finds the file malformed, and
    // stops. The carver reads the table's pages that it does not.
    const char *const OFF_PAGES = "rows of its live read lie on pages not its own, left out!";
    const char *const MALFORMED = "Step return code[11]!";

    const Shown sound = shownOf("undamaged", undamaged);
    ASSERT_EQ(sound.figures(), "6 conversations, 599 messages, 39 not live");
    EXPECT_TRUE(sound.stepMessages.empty());
    for (const testsupport::TreeDamage &damage : damages) {
        SCOPED_TRACE(damage.name);
        const Shown shown = shownOf(damage.name, testsupport::damaged(undamaged, damage));
        EXPECT_EQ(shown.figures(), sound.figures());
        EXPECT_EQ(shown.conversations, sound.conversations);
        ASSERT_EQ(shown.stepMessages.size(), 1u);
        const std::string told = damage.quiet ? OFF_PAGES : MALFORMED;
        EXPECT_NE(shown.stepMessages.front().find(told), std::string::npos) << shown.stepMessages.front();
    }
}

// A free page that still holds a copy of one of the message table's leaves
// as it was before some of its messages were deleted: a pointer that names
// it has SQLite read the copies as live, and then the leaf's own live rows
// again. The copies are no messages: each live message is shown once, live,
// and the deleted ones are still recovered as the undamaged file recovers
// them.
TEST_F(MessagesDamagedTreesTest, TheDeletedMessagesOfAFreePageThatAPointerNamesAreStillRecovered)
{
    const unsigned PAGE_SIZE = 4096;
    const unsigned NONE_DELETED = 601;
    const std::string path = dir.file("sms.db");
    const std::string whole = dir.file("whole.db");
    testsupport::writeSmsDb(path, testsupport::manyLeavesSmsContent(300, 600, 15));
    testsupport::writeSmsDb(whole, testsupport::manyLeavesSmsContent(300, 600, NONE_DELETED));
    const unsigned freeLeaf = testsupport::freeLeafWithRows(path);
    const unsigned leaf = testsupport::leavesInKeyOrder(path, "message")[2];
    ASSERT_NE(freeLeaf, 0u);
    std::string undamaged = testsupport::readFile(path);
    undamaged.replace(static_cast<size_t>(freeLeaf - 1) * PAGE_SIZE, PAGE_SIZE, testsupport::readFile(whole),
                      static_cast<size_t>(leaf - 1) * PAGE_SIZE, PAGE_SIZE);
    const testsupport::TreeDamage named{"the second child names the free page",
                                        testsupport::rootChildPointerAt(path, "message", 1),
                                        testsupport::be32Bytes(freeLeaf), true};

    const Shown sound = shownOf("undamaged", undamaged);
    ASSERT_EQ(sound.figures(), "6 conversations, 599 messages, 39 not live");
    const Shown shown = shownOf("damaged", testsupport::damaged(undamaged, named));
    EXPECT_EQ(shown.conversations, sound.conversations);
    ASSERT_EQ(shown.stepMessages.size(), 1u);
    EXPECT_NE(shown.stepMessages.front().find("lie on pages not its own"), std::string::npos);
}

// A message may have no text: a picture sent alone, or a row whose text is
// NULL. Where SQLite's read of the message table fails, the carver reads
// the live rows it misses, those without text too: each is still shown once,
// live.
TEST_F(MessagesDamagedTreesTest, LiveMessagesWithoutTextAreShownWhateverOnePointerOrHeaderSays)
{
    const long long TEXTLESS_EVERY = 7;
    const std::string path = dir.file("sms.db");
    testsupport::SmsDbContent content = testsupport::manyLeavesSmsContent(300, 600, 15);
    for (const testsupport::SmsMessageRow &message : content.messages)
        if (message.rowid % TEXTLESS_EVERY == 0)
            content.textless.insert(message.rowid);
    testsupport::writeSmsDb(path, content);
    const std::string undamaged = testsupport::readFile(path);

    const Shown sound = shownOf("undamaged", undamaged);
    // The deleted messages without text are no more carved than on an
    // undamaged file.
    ASSERT_EQ(sound.figures(), "6 conversations, 594 messages, 34 not live");
    for (const testsupport::TreeDamage &damage : damagesOf(path)) {
        SCOPED_TRACE(damage.name);
        const Shown shown = shownOf(damage.name, testsupport::damaged(undamaged, damage));
        EXPECT_EQ(shown.figures(), sound.figures());
        EXPECT_EQ(shown.conversations, sound.conversations);
    }
}

// Whatever one pointer or header of the handle table or of a chat table
// says, a message keeps its person and its conversation, and a group chat
// stays one conversation of its name: each table's live read is held
// against the walk of the file's b-trees, the rows it gives from pages not
// its own left out and the live rows of its own pages it misses added. No
// person is named by another table's value. The user learns which table
// is damaged.
TEST_F(MessagesDamagedTreesTest, EveryMessageKeepsItsPersonAndConversationWhateverAnotherTableSays)
{
    const std::string path = dir.file("sms.db");
    testsupport::writeSmsDb(path, testsupport::groupChatsSmsContent());
    const std::string undamaged = testsupport::readFile(path);
    const unsigned freeLeaf = testsupport::freeLeafWithRows(path);
    ASSERT_NE(freeLeaf, 0u);
    const std::pair<std::string, unsigned> free{"a free page of a dropped table's rows", freeLeaf};
    const std::pair<std::string, unsigned> messageRoot{"the message root", testsupport::rootPageOf(path, "message")};
    std::vector<Damaged> damages;
    // The handle table's first pointer names the leaf of handles 1 to 4.
    for (const testsupport::TreeDamage &damage : testsupport::treeDamages(
             path, "handle", {free, {"the handle root", testsupport::rootPageOf(path, "handle")}, messageRoot}, 0))
        damages.push_back({"handle", damage});
    for (const testsupport::TreeDamage &damage : testsupport::treeDamages(
             path, "chat_message_join",
             {{"a message leaf", testsupport::leavesInKeyOrder(path, "message")[1]}, free, messageRoot,
              {"a handle leaf", testsupport::leavesInKeyOrder(path, "handle").front()}}))
        damages.push_back({"chat_message_join", damage});
    for (const char *table : {"chat_handle_join", "chat"})
        damages.push_back({table, testsupport::rootHeaderZeroed(path, table)});
    // SQLite reads the schema without a word, and without the tables of its
    // last cells: those are read from their pages.
    for (const char *table : {"message", "chat_message_join"})
        damages.push_back({table, testsupport::schemaCutBefore(path, table)});

    const Shown sound = shownOf("undamaged", undamaged);
    ASSERT_EQ(sound.figures(), "6 conversations, 600 messages, 40 not live");
    ASSERT_EQ(sound.chatNames.size(), 2u);
    EXPECT_TRUE(sound.stepMessages.empty());
    expectShownAsUndamaged(undamaged, sound, damages);
}

// A member's cell whose rowid byte gets its top bit set: the rowid then
// runs into the record, which no longer fills the cell, and SQLite finds
// the cell corrupt. Its bytes make no member of another chat: no
// conversation is shown that the undamaged file does not give, and the
// table is named.
TEST_F(MessagesDamagedTreesTest, AMemberCellSQLiteFindsCorruptMakesNoGroupChat)
{
    const unsigned char TOP_BIT = 0x80;
    const std::string path = dir.file("sms.db");
    testsupport::writeSmsDb(path, testsupport::groupChatsSmsContent());
    std::string bytes = testsupport::readFile(path);
    const auto cells = testsupport::liveCellOffsets(path, "chat_handle_join");
    ASSERT_EQ(cells.size(), 1u);
    const size_t pageSize = testsupport::pageSizeOf(bytes);
    // A cell of one-byte payload size and rowid: the last member's.
    const size_t rowidAt = (cells.begin()->first - 1) * pageSize + cells.begin()->second.back() + 1;
    ASSERT_EQ(static_cast<unsigned char>(bytes[rowidAt]), cells.begin()->second.size());
    const Shown sound = shownOf("undamaged", bytes);
    bytes[rowidAt] = static_cast<char>(bytes[rowidAt] | TOP_BIT);
    const Shown shown = shownOf("damaged", bytes);
    for (const auto &conversation : shown.conversations)
        EXPECT_EQ(sound.conversations.count(conversation.first), 1u) << "conversation " << conversation.first;
    for (const auto &chat : shown.chatNames)
        EXPECT_EQ(sound.chatNames.count(chat.first), 1u) << "group chat " << chat.first << " \"" << chat.second << "\"";
    EXPECT_NE(shown.said().find("table[chat_handle_join]"), std::string::npos) << shown.said();
}

// A divider key of the message root that no longer fits its leaves, and a
// cell count that leaves the root's last child unread: SQLite still reads
// the table, the first its every row and the second all but one leaf's.
// No live message is shown as not live, and none is lost.
TEST_F(MessagesDamagedTreesTest, NoLiveMessageIsShownAsNotLiveWhateverTheRootsKeysOrCountSay)
{
    const std::string path = dir.file("sms.db");
    testsupport::writeSmsDb(path, testsupport::groupChatsSmsContent());
    const std::string undamaged = testsupport::readFile(path);
    const Shown sound = shownOf("undamaged", undamaged);
    for (const testsupport::TreeDamage &damage : {testsupport::firstDividerKeyBitCleared(path, "message"),
                                                  testsupport::rootCellCountLowered(path, "message")}) {
        SCOPED_TRACE(damage.name);
        const Shown shown = shownOf(damage.name, testsupport::damaged(undamaged, damage));
        EXPECT_EQ(shown.figures(), sound.figures());
        EXPECT_EQ(shown.conversations, sound.conversations);
    }
}

// The sample backup's sms.db as a phone grows it, with the sample's schema:
// a handle table of newer phones (a column more than older ones declare,
// UNIQUE (id, service)), chat_handle_join with UNIQUE (chat_id, handle_id),
// the group chats first. The handle tree's first pointer names no page, a
// page of another tree or its own root, or the root or that leaf reads
// otherwise: the leaf of handles 1 to 4 is whole, reached by no pointer.
// chat_handle_join's root header is zeroed: its cells are whole, the first
// one (Group A's first member) at the page's end, its values taking no
// bytes. Each message keeps its conversation and its person, each
// conversation the name the list shows, each group chat its members, and
// the damaged table is named.
TEST_F(MessagesDamagedTreesTest, OnTheSampleBaseEveryMessageKeepsItsPersonAndEveryGroupChatItsMembers)
{
    const std::string path = dir.file("sms.db");
    const std::string bytes = testsupport::smsDbBytes(testsupport::grownSampleSmsContent());
    testsupport::writeFile(path, bytes);
    const unsigned freeLeaf = testsupport::freeLeafWithRows(path);
    ASSERT_NE(freeLeaf, 0u);
    std::vector<Damaged> damages;
    // The first pointer names the leaf of handles 1 to 4: it names 0, a
    // page past the file, a free page, a message leaf, the message root or
    // the handle root; the root reads as a leaf; that leaf's header is zeroed.
    for (const testsupport::TreeDamage &damage : testsupport::treeDamages(
             path, "handle",
             {{"a free page of a dropped table's rows", freeLeaf},
              {"a message leaf", testsupport::leavesInKeyOrder(path, "message")[1]},
              {"the message root", testsupport::rootPageOf(path, "message")},
              {"the handle root", testsupport::rootPageOf(path, "handle")}},
             0))
        damages.push_back({"handle", damage});
    damages.push_back({"chat_handle_join", testsupport::rootHeaderZeroed(path, "chat_handle_join")});

    const Shown sound = shownOf("undamaged", bytes);
    ASSERT_EQ(sound.figures(), "8 conversations, 611 messages, 42 not live");
    ASSERT_EQ(sound.chatNames.size(), 2u);
    EXPECT_TRUE(sound.stepMessages.empty()) << sound.said();
    expectShownAsUndamaged(bytes, sound, damages);
}

// A page of the sample base written over with zeros: the leaf of handles 1
// to 4, or chat_handle_join's root leaf. Their rows' bytes are whole in the
// tables' indexes of ids and services and of chats and members alone:
// each message keeps its person and its conversation, no message is shown
// under a number of its own, each group chat keeps its members, and the
// table is named.
TEST_F(MessagesDamagedTreesTest, OnTheSampleBaseAPageOfZerosCostsNoPersonOrMemberThatAnIndexHolds)
{
    const std::string path = dir.file("sms.db");
    const std::string bytes = testsupport::smsDbBytes(testsupport::grownSampleSmsContent());
    testsupport::writeFile(path, bytes);
    const size_t pageSize = testsupport::pageSizeOf(bytes);
    auto zeroed = [&](const std::string &table, unsigned page) {
        return Damaged{table, {"page " + std::to_string(page) + " of " + table + " is zeroed",
                               (page - 1) * pageSize, std::string(pageSize, '\0'), false}};
    };
    const std::vector<Damaged> damages{
        zeroed("handle", testsupport::leavesInKeyOrder(path, "handle").front()),
        zeroed("chat_handle_join", testsupport::rootPageOf(path, "chat_handle_join")),
    };
    const Shown sound = shownOf("undamaged", bytes);
    ASSERT_EQ(sound.conversations.size(), 8u);
    expectShownAsUndamaged(bytes, sound, damages);
}
