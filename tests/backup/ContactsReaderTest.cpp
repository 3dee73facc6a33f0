#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "addressbook/AbPersonFullTextSearchContent.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "BackupBuilder.h"
#include "ContactsFixtures.h"
#include "RecordingTest.h"
#include "SqliteFixture.h"
#include "app_contact.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using quelt::sqlite::Entity;
using testsupport::BackupBuilder;
using testsupport::FixtureContact;
using testsupport::Report;
using Row = app_contact::Row;
using Storage = BackupBuilder::Storage;
using Phones = std::vector<std::string>;

const std::string HOME = "HomeDomain";
const std::string ADDRESS_BOOK = "Library/AddressBook/AddressBook.sqlitedb";
const double START = 20;
const double WIDTH = 10;

// Opens the steps that build the list and the poller to the tests.
class OpenReader : public app_contact {
public:
    using app_contact::add_rows;
    using app_contact::app_contact;
};

class ContactsReader : public RecordingTest {
protected:
    std::shared_ptr<OpenReader> readerOf(const BackupBuilder &builder)
    {
        auto reader = std::make_shared<OpenReader>(builder.folder());
        for (const auto &entry : builder.entries())
            reader->add_file({entry.fileID, entry.relativePath});
        reader->progress_start = START;
        reader->progress_width = WIDTH;
        return reader;
    }

    static std::vector<Report> started()
    {
        return {{OP_SCAN, TYPE_PROGRESS, START, "", ""}, {OP_CONTACT, TYPE_STARTED, START, "", ""}};
    }
    static std::vector<Report> failed(const std::string &msg)
    {
        std::vector<Report> reports = started();
        reports.push_back({OP_CONTACT, TYPE_ERROR, 0, msg, ""});
        return reports;
    }
    static std::vector<Report> finished()
    {
        std::vector<Report> reports = started();
        reports.push_back({OP_SCAN, TYPE_PROGRESS, START + WIDTH, "", ""});
        reports.push_back({OP_CONTACT, TYPE_FINISHED, START + WIDTH, "", ""});
        return reports;
    }

    // The reports without the poller's: each of those must be mirrored on the
    // whole scan, lie within the reader's share and never go back.
    static std::vector<Report> withoutProgress(const std::vector<Report> &reports)
    {
        std::vector<Report> others;
        double last = START;
        for (size_t i = 0; i < reports.size(); ++i) {
            const bool progress = i + 1 < reports.size() && reports[i + 1].operation == OP_CONTACT &&
                                  reports[i + 1].type == TYPE_PROGRESS;
            if (!progress) {
                others.push_back(reports[i]);
                continue;
            }
            const double value = reports[i + 1].progress;
            EXPECT_EQ((Report{OP_SCAN, TYPE_PROGRESS, value, "", ""}), reports[i]);
            EXPECT_EQ((Report{OP_CONTACT, TYPE_PROGRESS, value, "", ""}), reports[i + 1]);
            EXPECT_GE(value, last);
            EXPECT_LE(value, START + WIDTH);
            last = value;
            ++i;
        }
        return others;
    }

    static std::shared_ptr<Row> row(const std::string &first, const std::string &last, const Phones &phones,
                                    unsigned short status = Entity::DELETED_STATUS_NORMAL)
    {
        auto result = std::make_shared<Row>(Entity::OBTAIN_WAY_SEEKED);
        result->setC0First(first);
        result->setC1Last(last);
        result->setTidyTelnos(phones);
        result->setDeletedStatus(status);
        return result;
    }

    static std::vector<std::string> firstNames(const app_contact &reader)
    {
        std::vector<std::string> names;
        for (const auto &contact : reader.contacts)
            names.push_back(contact.first_name);
        return names;
    }
};

// A company's entry (every phone has some) names no person: its
// organization is its name.
TEST_F(ContactsReader, ListsCompaniesUnderTheirOrganization)
{
    const std::vector<FixtureContact> book = {
        {1, {{"Organization", "Acme Bank"}, {"Phone", "400-889-5588 a b c"}}, false},
        {2, {{"Organization", "Acme Taxi"}, {"Email", "taxi@example.com"}}, false},
        {3, {{"Organization", "Acme Air"}, {"Email", "air@example.com"}}, false},
        {4, {{"Department", "Sales"}, {"Email", "sales@example.com"}}, false},
    };
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, ADDRESS_BOOK, testsupport::addressBookBytes(book), Storage::TwoLevel);
    const auto reader = readerOf(builder);
    reader->seek("");

    std::vector<std::string> names;
    for (const address_detail &contact : reader->contacts)
        names.push_back(commom::details::contact_name(contact, commom::details::name_order::last_first));
    EXPECT_EQ((std::vector<std::string>{"Acme Bank", "Acme Taxi", "Acme Air"}), names);
    ASSERT_FALSE(reader->contacts.empty());
    EXPECT_EQ(Phones{"4008895588"}, reader->contacts[0].phones);
}

TEST(ContactName, CjkPartsRunTogetherOthersTakeOneBlank)
{
    using commom::details::name_order;
    const struct {
        const char *last;
        const char *first;
        const char *organization;
        const char *lastFirst;
        const char *firstLast;
    } cases[] = {
        {"张", "三", "", "张三", "三张"},
        {"Hickman", "Josh", "Acme", "Hickman Josh", "Josh Hickman"},
        {"Hickman", "", "", "Hickman", "Hickman"},
        {"", "Josh", "", "Josh", "Josh"},
        {"张", "Josh", "", "张Josh", "Josh张"},   // either part in CJK: run together
        {"山田", "たろう", "", "山田たろう", "たろう山田"}, // kana
        {"김", "민수", "", "김민수", "민수김"},   // Hangul
        {"\xF0\xA0\x80\x80", "Li", "", "\xF0\xA0\x80\x80Li", "Li\xF0\xA0\x80\x80"}, // beyond U+FFFF
        {"Ünal", "Ayşe", "", "Ünal Ayşe", "Ayşe Ünal"},
        {"", "", "Acme Bank", "Acme Bank", "Acme Bank"},
        {"", "", "", "", ""},
    };
    for (const auto &c : cases) {
        address_detail contact;
        contact.last_name = c.last;
        contact.first_name = c.first;
        contact.organization = c.organization;
        EXPECT_EQ(c.lastFirst, commom::details::contact_name(contact, name_order::last_first)) << c.lastFirst;
        EXPECT_EQ(c.firstLast, commom::details::contact_name(contact, name_order::first_last)) << c.firstLast;
    }
}

// A live and a deleted contact carved from a real address book, with the
// texts as the result browser shows them.
TEST_F(ContactsReader, ReadsLiveAndDeletedContactsOfTheBackup)
{
    const std::vector<FixtureContact> book = {
        {1, {{"First", "San3"}, {"Last", "Zhang"}, {"Phone", "(010)12345678 a b c"}, {"Email", "zhang@example.com"},
             {"Organization", "Acme 1"}, {"JobTitle", "Boss"}}, false},
        {2, {{"First", "Li"}, {"Last", "Si"}, {"DisplayName", "李四2"}, {"Email", "not an address"},
             {"Phone", "138.0013.8000 x y z"}}, false},
        {3, {{"First", "123"}, {"Email", "digits@example.com"}}, false},
        {4, {{"First", "Wang"}, {"Last", "Wu"}, {"Phone", "13900139000 a b c"}, {"Email", "wang@example.com"}}, true},
        {5, {{"First", "Zhao"}, {"Last", "Liu"}}, false},
    };
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, ADDRESS_BOOK, testsupport::addressBookBytes(book), Storage::TwoLevel);
    const auto reader = readerOf(builder);
    reader->seek("");

    EXPECT_EQ(finished(), withoutProgress(recorder.reports()));
    ASSERT_EQ(4u, reader->contacts.size());
    const address_detail &deleted = reader->contacts[0];
    EXPECT_EQ(9, deleted.status);
    EXPECT_EQ("Wang", deleted.first_name);
    EXPECT_EQ("Wu", deleted.last_name);
    EXPECT_EQ(Phones{"13900139000"}, deleted.phones);
    EXPECT_EQ("wang@example.com", deleted.email);

    const address_detail &zhang = reader->contacts[1];
    EXPECT_EQ(1, zhang.status);
    EXPECT_EQ("San", zhang.first_name);
    EXPECT_EQ("Zhang", zhang.last_name);
    EXPECT_EQ(Phones{"01012345678"}, zhang.phones);
    EXPECT_EQ("zhang@example.com", zhang.email);
    EXPECT_EQ("Acme 1", zhang.organization);
    EXPECT_EQ("Boss", zhang.job_title);
    EXPECT_EQ("", zhang.display_name);
    EXPECT_EQ("", zhang.spare);

    // An address the seeker marked null keeps its text.
    const address_detail &li = reader->contacts[2];
    EXPECT_EQ(1, li.status);
    EXPECT_EQ("李四", li.display_name);
    EXPECT_EQ(Phones{"13800138000"}, li.phones);
    EXPECT_EQ("not an address", li.email);

    // A live person without a number or an address is listed all the same.
    const address_detail &zhao = reader->contacts[3];
    EXPECT_EQ(1, zhao.status);
    EXPECT_EQ("Zhao", zhao.first_name);
    EXPECT_EQ("Liu", zhao.last_name);
    EXPECT_TRUE(zhao.phones.empty());
    EXPECT_EQ("", zhao.email);
}

TEST_F(ContactsReader, AnAddressBookWithoutContactsStillFinishes)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, ADDRESS_BOOK, testsupport::addressBookBytes({}));
    const auto reader = readerOf(builder);
    reader->seek("");
    EXPECT_EQ(finished(), withoutProgress(recorder.reports()));
    EXPECT_TRUE(reader->contacts.empty());
}

TEST_F(ContactsReader, ReportsAMissingAddressBook)
{
    const struct {
        const char *name;
        std::vector<std::pair<std::string, Storage>> files;
    } cases[] = {
        {"no file", {}},
        {"not stored", {{ADDRESS_BOOK, Storage::Missing}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        BackupBuilder builder(dir.file(c.name));
        for (const auto &file : c.files)
            builder.file(HOME, file.first, "", file.second);
        const auto reader = readerOf(builder);
        reader->seek("");
        EXPECT_EQ(failed("AddressBook.sqlitedb not exsit"), caseRecorder.reports());
        EXPECT_TRUE(reader->contacts.empty());
    }
}

TEST_F(ContactsReader, ReportsTheSeekerFailureAndKeepsItsList)
{
    std::string image = testsupport::sqliteImage(2, 1024);
    image[0] = 'X'; // no database
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, ADDRESS_BOOK, image);
    const auto reader = readerOf(builder);
    reader->contacts.push_back({"Kept", "", "", "", "", {}, 1, "", ""});
    reader->seek("");

    const std::string failure = testsupport::addressBookSeekerFailure(builder.storedPath(builder.entries()[0]));
    EXPECT_NE(std::string::npos, failure.find("; Message: SqliteDB: magic number invalid!"));
    EXPECT_EQ(failed(failure), recorder.reports());
    EXPECT_EQ(std::vector<std::string>{"Kept"}, firstNames(*reader));
}

// A valid database size in the header larger than the file has SQLite
// refuse the file: its contacts are carved from the pages it holds all the
// same, and the user learns why and which table SQLite's read misses.
TEST_F(ContactsReader, SaysThatTheAddressBookIsShorterThanItsHeaderSays)
{
    const unsigned PAGE_SIZE = 1024; // addressBookBytes's
    const unsigned BEYOND = 2;
    const std::string bytes = testsupport::addressBookBytes({{1, {{"First", "Zhao"}, {"Last", "Liu"}}, false}});
    const unsigned pages = static_cast<unsigned>(bytes.size() / PAGE_SIZE);
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, ADDRESS_BOOK, testsupport::withHeaderSize(bytes, pages + BEYOND, false));
    const auto reader = readerOf(builder);
    reader->seek("");

    quelt::sqlite::iab::IosAddressBookSeeker seeker(builder.storedPath(builder.entries()[0]));
    quelt::common::Incident incident;
    seeker.seek(1, incident);
    const std::string told = seeker.getRefusalIncident().toString("; ");
    EXPECT_NE(std::string::npos, told.find("; Message: SqliteDB: the header's database size[" +
                                           std::to_string(pages + BEYOND) + "] pages is larger than the file's[" +
                                           std::to_string(pages) +
                                           "] pages, which are read: SQLite itself refuses such a file!"));
    const std::string departure = seeker.getDepartureIncident().toString("; ");
    EXPECT_NE(std::string::npos, departure.find("table[ABPersonFullTextSearch_content] damaged: its live contacts "
                                                "read from its own pages, [1] that SQLite's read misses"));
    std::vector<Report> said = started();
    said.push_back({OP_CONTACT, TYPE_MESSAGE, 0, told, ""});
    said.push_back({OP_CONTACT, TYPE_MESSAGE, 0, departure, ""});
    const std::vector<Report> done = finished();
    said.insert(said.end(), done.begin() + started().size(), done.end());
    EXPECT_EQ(said, withoutProgress(recorder.reports()));
    EXPECT_EQ(std::vector<std::string>{"Zhao"}, firstNames(*reader));
}

// Only a repeat of the record kept before it goes: same names and same
// phone list. People without numbers or sharing one stay apart.
TEST_F(ContactsReader, RemovesOnlyRepeatsOfThePreviousContact)
{
    const Phones a{"111111"};
    const Phones b{"222222"};
    const struct {
        const char *name;
        std::vector<std::shared_ptr<Row>> rows;
        std::vector<std::string> kept;
    } cases[] = {
        {"repeat in a row", {row("A", "", a), row("A", "", a), row("B", "", b)}, {"A", "B"}},
        {"repeat further on", {row("A", "", a), row("B", "", b), row("A", "", a)}, {"A", "B", "A"}},
        {"no numbers", {row("A", "", {}), row("B", "", {})}, {"A", "B"}},
        {"no numbers, same names", {row("A", "X", {}), row("A", "X", {})}, {"A"}},
        {"shared number", {row("A", "", a), row("B", "", a)}, {"A", "B"}},
        {"same first, other last", {row("A", "X", a), row("A", "Y", a)}, {"A", "A"}},
        {"equal after the digits went", {row("A1", "", {"+111-111"}), row("A2", "", a)}, {"A"}},
    };
    for (const auto &c : cases) {
        OpenReader reader(dir.path());
        reader.add_rows(c.rows);
        EXPECT_EQ(c.kept, firstNames(reader)) << c.name;
    }
}

TEST_F(ContactsReader, BuildsRecordsFromNamedRowsDeletedFirst)
{
    auto displayOnly = row("", "", {"(+86) 138.0013"});
    displayOnly->setC14DisplayName("7Wu");
    std::vector<std::shared_ptr<Row>> rows = {
        row("N1", "", {}),
        row("D1", "", {}, Entity::DELETED_STATUS_DELETED),
        row("U1", "", {}, Entity::DELETED_STATUS_UNKNOWN),
        row("42", "7", {"111111"}), // digits only: no name
        displayOnly,
        row("D2", "", {"9"}, Entity::DELETED_STATUS_DELETED),
    };
    OpenReader reader(dir.path());
    reader.add_rows(rows);
    EXPECT_EQ((std::vector<std::string>{"D", "D", "U", "N", ""}), firstNames(reader));
    const std::vector<int16_t> statuses = {9, 9, 3, 1, 1};
    for (size_t i = 0; i < reader.contacts.size(); ++i)
        EXPECT_EQ(statuses[i], reader.contacts[i].status) << i;
    EXPECT_EQ("Wu", reader.contacts[4].display_name);
    EXPECT_EQ(Phones{"861380013"}, reader.contacts[4].phones);

    // A second run appends and orders the whole list again.
    reader.add_rows({row("D3", "", {}, Entity::DELETED_STATUS_DELETED), row("N2", "", {})});
    EXPECT_EQ((std::vector<std::string>{"D", "D", "D", "U", "N", "", "N"}), firstNames(reader));
}

} // namespace
