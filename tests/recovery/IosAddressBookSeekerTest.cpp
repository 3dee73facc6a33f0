// Address-book recovery from the pages of an FTS4 content table: live and
// deleted contacts, the e-mail and phone rules, docid order and failures.
#include "AddressBookFixture.h"
#include "carve/FieldValue.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "addressbook/NativeAbPFTSCSeekEventHandler.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace testsupport;
using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;
using quelt::sqlite::RecordSkippedHead;
using quelt::sqlite::iab::AbPersonFullTextSearchContent;
using quelt::sqlite::iab::IosAddressBookSeeker;
using Row = AbPersonFullTextSearchContent;
using Rows = std::vector<std::shared_ptr<Row>>;

namespace {

const char *const CONTENT_TABLE = "ABPersonFullTextSearch_content";

struct Contact {
    long long docid;
    std::string first;
    std::string last;
    std::string phone;
    std::string email;
    std::string address;
    std::string number; // the 11-digit number the phone column repeats
};

// A contact whose record ends in Chinese text, so the byte in front of the
// next cell on the page has its high bit set. The phone column holds one
// number in five forms; docids are out of insertion order, some of them
// three-byte varints.
Contact contact(int i)
{
    static const char *const SURNAMES[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄"};
    static const char *const GIVEN[] = {"伟", "芳", "娜", "敏", "静"};
    std::string n = std::to_string(13800000000LL + i * 7919LL);
    std::string hyphenated = n.substr(0, 3) + "-" + n.substr(3, 4) + "-" + n.substr(7);
    Contact c;
    c.docid = i % 7 == 3 ? 100000 + i : (i * 37) % 211 + 1;
    c.first = SURNAMES[i % 8];
    c.last = std::string(GIVEN[i % 5]) + GIVEN[(i + 2) % 5];
    c.phone = n + " +86 " + hyphenated + " +86" + n + " 86" + n;
    c.email = i % 2 == 0 ? "user" + std::to_string(i) + "@example.com" : "a" + std::to_string(i) + "@b.com c@d.com";
    c.address = "北京市朝阳区建国路" + std::to_string(i) + "号院";
    c.number = n;
    return c;
}

struct AddressBook {
    std::string path;
    std::vector<Contact> live;
    std::vector<Contact> deleted;
};

void addContact(AddressBookFixture &fixture, const Contact &c)
{
    fixture.add(c.docid,
                {{"First", c.first}, {"Last", c.last}, {"Phone", c.phone}, {"Email", c.email}, {"Address", c.address}});
}

AddressBook buildAddressBook(const TempDir &dir, int count)
{
    AddressBook book{dir.file("AddressBook.sqlitedb"), {}, {}};
    AddressBookFixture fixture(book.path, 1024);
    std::vector<Contact> all;
    for (int i = 0; i < count; ++i) {
        all.push_back(contact(i));
        addContact(fixture, all.back());
    }
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 1) {
            fixture.remove(all[i].docid);
            book.deleted.push_back(all[i]);
        } else {
            book.live.push_back(all[i]);
        }
    }
    return book;
}

Rows seekRows(const std::string &path, unsigned threads)
{
    IosAddressBookSeeker seeker(path);
    Incident incident;
    seeker.seek(threads, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    return seeker.getAbPFTSCs();
}

bool holds(const Row &row, const Contact &c)
{
    return row.getC0First() == c.first && row.getC1Last() == c.last && row.getC17Address() == c.address;
}

bool isLiveCell(const std::map<unsigned, std::vector<unsigned>> &cells, const Row &row)
{
    auto page = cells.find(row.getPageNumber());
    return page != cells.end()
        && std::count(page->second.begin(), page->second.end(), row.getRecordPageOffset()) == 1;
}

bool byDocid(const std::shared_ptr<Row> &a, const std::shared_ptr<Row> &b)
{
    if (a->isValid(Row::DOCID) && b->isValid(Row::DOCID))
        return a->getDocid() < b->getDocid();
    return a->isValid(Row::DOCID) && !b->isValid(Row::DOCID);
}

std::multiset<std::string> printed(const Rows &rows)
{
    std::multiset<std::string> lines;
    for (const auto &row : rows) {
        std::ostringstream out;
        out << *row;
        lines.insert(out.str());
    }
    return lines;
}

} // namespace

// One seek of a book of live and deleted contacts, each behaviour checked
// against its rows in turn.
TEST(IosAddressBookSeeker, LiveContactsAreNormalEvenAfterChineseTextAndDeletedOnesAreNot)
{
    TempDir dir;
    const AddressBook book = buildAddressBook(dir, 60);
    const auto cells = liveCellOffsets(book.path, CONTENT_TABLE);
    const std::string file = readFile(book.path);
    const Rows rows = seekRows(book.path, 1);

    const struct {
        const char *behaviour;
        std::function<void()> check;
    } checks[] = {
        {"most live cells lie right behind the last byte of a Chinese character, which misleads a backward read "
         "of the cell head",
         [&] {
             unsigned afterChinese = 0;
             size_t liveCells = 0;
             for (const auto &page : cells) {
                 liveCells += page.second.size();
                 for (unsigned offset : page.second)
                     afterChinese +=
                         (static_cast<unsigned char>(file[(page.first - 1) * 1024 + offset - 1]) & 0x80) != 0;
             }
             EXPECT_EQ(liveCells, book.live.size());
             EXPECT_GT(afterChinese, book.live.size() / 2);
         }},
        {"only live contacts are normal; another row is deleted with a cell offset, unknown without",
         [&] {
             size_t normal = 0;
             for (const auto &row : rows) {
                 normal += row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL;
                 if (row->getDeletedStatus() != Entity::DELETED_STATUS_NORMAL) {
                     EXPECT_EQ(row->getDeletedStatus(), row->isValid(Row::RECORD_PAGE_OFFSET)
                                                            ? Entity::DELETED_STATUS_DELETED
                                                            : Entity::DELETED_STATUS_UNKNOWN);
                 }
             }
             EXPECT_EQ(normal, book.live.size());
         }},
        {"every live contact is a normal row of its live cell with its columns",
         [&] {
             for (const Contact &c : book.live) {
                 auto found = std::find_if(rows.begin(), rows.end(), [&c](const std::shared_ptr<Row> &row) {
                     return row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL && row->getDocid() == c.docid;
                 });
                 ASSERT_NE(found, rows.end()) << "docid " << c.docid;
                 const Row &row = **found;
                 EXPECT_TRUE(holds(row, c)) << row;
                 EXPECT_TRUE(isLiveCell(cells, row)) << row;
                 EXPECT_EQ(row.getObtainWay(), Entity::OBTAIN_WAY_SEEKED);
                 EXPECT_EQ(row.getC15Phone(), c.phone);
                 EXPECT_EQ(row.getTidyTelnos(), (std::vector<std::string>{c.number, "86" + c.number}));
                 // An e-mail column of two addresses is marked null but keeps its text.
                 EXPECT_EQ(row.getC16Email(), c.email);
                 EXPECT_EQ(row.isNull(Row::C16_EMAIL), c.email.find(' ') != std::string::npos);
                 // A NULL column leaves its item unset.
                 EXPECT_FALSE(row.isValid(Row::C2_MIDDLE));
             }
         }},
        {"most deleted contacts are found, none as normal, some as deleted",
         [&] {
             unsigned deletedFound = 0;
             unsigned deletedMarked = 0;
             for (const Contact &c : book.deleted) {
                 bool found = false;
                 for (const auto &row : rows) {
                     if (!holds(*row, c))
                         continue;
                     found = true;
                     EXPECT_NE(row->getDeletedStatus(), Entity::DELETED_STATUS_NORMAL) << *row;
                     deletedMarked += row->getDeletedStatus() == Entity::DELETED_STATUS_DELETED;
                 }
                 deletedFound += found;
             }
             EXPECT_GT(deletedFound, book.deleted.size() / 2);
             EXPECT_GT(deletedMarked, 0u);
         }},
        {"rows come in docid order, those without a docid last",
         [&] { EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), byDocid)); }},
        {"four threads find the same rows", [&] { EXPECT_EQ(printed(seekRows(book.path, 4)), printed(rows)); }},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.behaviour);
        c.check();
    }
}

TEST(IosAddressBookSeeker, ContactsOfALeafWhosePointersAllNameOneCellAreEachNormalOnce)
{
    // The carver reads every cell of the page as live, whatever its
    // pointers say.
    TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    std::vector<Contact> contacts;
    {
        AddressBookFixture fixture(path, 4096);
        for (int i = 0; i < 11; ++i) {
            contacts.push_back(contact(i));
            addContact(fixture, contacts.back());
        }
    }
    aimRootPointersAtOneCell(path, CONTENT_TABLE);
    const Rows rows = seekRows(path, 1);
    for (const Contact &c : contacts) {
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [&c](const std::shared_ptr<Row> &row) {
                                    return holds(*row, c) && row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL;
                                }),
                  1)
            << c.docid;
    }
    EXPECT_EQ(rows.size(), contacts.size());
}

// Books of nine live people and two deleted ones, in the layout of each iOS
// version: every live person comes out live with every kept item intact.
TEST(IosAddressBookSeeker, ReadsEachIosLayoutByItsOwnColumns)
{
    const struct {
        const char *name;
        const std::vector<std::string> &columns;
    } layouts[] = {{"iOS 7", AB_COLUMNS_IOS7}, {"iOS 14", AB_COLUMNS_IOS14}, {"iOS 15", AB_COLUMNS_IOS15}};
    const auto person = [](int i) {
        const std::string n = std::to_string(13900000000LL + i * 1031LL);
        return std::map<std::string, std::string>{
            {"First", "名" + std::to_string(i)},
            {"Last", "Li"},
            {"Organization", "公司" + std::to_string(i)},
            {"OrganizationPhonetic", "gongsi"},
            {"Department", "Dept"},
            {"JobTitle", "Engineer"},
            {"Nickname", "Nick" + std::to_string(i)},
            {"DisplayName", "名" + std::to_string(i) + " Li"},
            {"Phone", n + " +86" + n + " 86" + n + " " + n.substr(0, 3) + "-" + n.substr(3)},
            {"Email", "p" + std::to_string(i) + "@example.com"},
            {"Address", "Street " + std::to_string(i)},
            {"URL", "http://example.com/" + std::to_string(i)},
            {"SocialProfile", "social"},
            {"Date", "2020-01-01"}};
    };
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        const std::string path = dir.file("AddressBook.sqlitedb");
        {
            AddressBookFixture fixture(path, 1024, layout.columns);
            for (int i = 1; i <= 11; ++i) {
                std::map<std::string, std::string> columns;
                for (const auto &column : person(i)) {
                    if (std::count(layout.columns.begin(), layout.columns.end(), column.first))
                        columns.insert(column);
                }
                fixture.add(i, columns);
            }
            fixture.remove(4);
            fixture.remove(9);
        }
        Rows rows = seekRows(path, 2);
        size_t live = 0;
        for (const auto &row : rows) {
            const bool deletedDocid = row->getDocid() == 4 || row->getDocid() == 9;
            if (row->getDeletedStatus() != Entity::DELETED_STATUS_NORMAL)
                continue;
            ++live;
            SCOPED_TRACE(row->getDocid());
            ASSERT_FALSE(deletedDocid) << *row;
            const auto want = person(int(row->getDocid()));
            const std::string n = want.at("Phone").substr(0, 11);
            EXPECT_EQ(want.at("First"), row->getC0First());
            EXPECT_EQ(want.at("Last"), row->getC1Last());
            EXPECT_EQ(want.at("Organization"), row->getC6Organization());
            EXPECT_EQ(want.at("Department"), row->getC7Department());
            EXPECT_EQ(want.at("JobTitle"), row->getC10JobTitle());
            EXPECT_EQ(want.at("Nickname"), row->getC11Nickname());
            EXPECT_EQ(want.at("DisplayName"), row->getC14DisplayName());
            EXPECT_EQ(want.at("Phone"), row->getC15Phone());
            EXPECT_EQ(want.at("Email"), row->getC16Email());
            EXPECT_FALSE(row->isNull(Row::C16_EMAIL));
            EXPECT_EQ(want.at("Address"), row->getC17Address());
            EXPECT_EQ(want.at("URL"), row->getC19URL());
            EXPECT_EQ((std::vector<std::string>{n, "86" + n}), row->getTidyTelnos());
        }
        EXPECT_EQ(9u, live);
    }
}

TEST(IosAddressBookSeeker, NamesEmailAndPhoneColumnsDecideWhichRowsAreKept)
{
    struct Case {
        long long docid;
        std::map<std::string, std::string> columns;
        bool deleted;
        bool kept;
        bool emailNull;
        bool hasTelnos;
        std::vector<std::string> telnos;
    };
    const std::vector<Case> cases = {
        // A company's entry names no person: its organization is its name.
        {11, {{"Organization", "某某公司"}, {"Email", "a@b.com"}, {"Phone", "13812345678 a b c"}},
         false, true, false, true, {"13812345678"}},
        // No name at all: the filter rejects it whatever else it holds.
        {18, {{"Department", "Sales"}, {"Email", "a@b.com"}, {"Phone", "13812345678 a b c"}},
         false, false, false, false, {}},
        // A nickname and a good address are enough; three phone pieces give no list.
        {12, {{"Nickname", "小李"}, {"Email", "Li.Lei@MAIL.EXAMPLE.COM"}, {"Phone", "1 2 3"}},
         false, true, false, false, {}},
        // Neither a good address nor four phone pieces: a live person all the
        // same, a deleted fragment not; a deleted contact of neither column
        // whose record holds whole is one.
        {13, {{"DisplayName", "王五"}, {"Email", "not an address"}, {"Phone", "13812345678 x y"}},
         false, true, true, false, {}},
        {16, {{"First", "钱"}, {"Last", "七"}}, false, true, false, false, {}},
        {17, {{"First", "孙"}, {"Last", "八"}, {"Note", "no number, no address"}}, true, true, false, false, {}},
        {19, {{"First", "周"}, {"Email", "no address either"}, {"Phone", "1 2"}}, true, false, false, false, {}},
        // Four pieces none of which is a number: kept with an empty list.
        {14, {{"First", "赵"}, {"Phone", "+1 +2 ab cd"}}, false, true, false, true, {}},
        // An empty name counts; a number inside a kept one is dropped; a
        // parenthesis keeps the piece whole.
        {15,
         {{"First", ""}, {"Email", "x@y.cn z"}, {"Phone", "(010)12345678 12345678 +8613812345678 13812345678"}},
         false, true, true, true, {"13812345678", "(010)12345678"}},
    };
    TempDir dir;
    std::string path = dir.file("rules.sqlitedb");
    {
        AddressBookFixture fixture(path, 1024);
        for (const Case &c : cases)
            fixture.add(c.docid, c.columns);
        for (const Case &c : cases) {
            if (c.deleted)
                fixture.remove(c.docid);
        }
    }
    Rows rows = seekRows(path, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docid);
        // A deleted row's docid lay under its freeblock's header: it is
        // found by its name.
        auto found = std::find_if(rows.begin(), rows.end(), [&c](const std::shared_ptr<Row> &row) {
            return c.deleted ? row->getDeletedStatus() != Entity::DELETED_STATUS_NORMAL
                    && row->getC0First() == c.columns.at("First")
                             : row->getDocid() == c.docid;
        });
        ASSERT_EQ(found != rows.end(), c.kept);
        if (!c.kept)
            continue;
        const Row &row = **found;
        EXPECT_EQ(row.getDeletedStatus() == Entity::DELETED_STATUS_NORMAL, !c.deleted);
        EXPECT_EQ(row.isNull(Row::C16_EMAIL), c.emailNull);
        EXPECT_EQ(row.isValid(Row::TIDY_TELNOS), c.hasTelnos);
        EXPECT_EQ(row.getTidyTelnos(), c.telnos);
    }
    EXPECT_EQ(rows.size(), 7u);
}

TEST(IosAddressBookSeeker, ASecondSeekAppendsAndResetClears)
{
    TempDir dir;
    AddressBook book = buildAddressBook(dir, 12);
    IosAddressBookSeeker seeker(book.path);
    std::vector<std::string> calls;
    auto note = [&calls](const std::string &what, uint64_t count) {
        calls.push_back(what + " " + std::to_string(count));
    };
    seeker.registerCallbacksToReadDatabaseData([&calls]() { calls.push_back("load"); },
                                               [&note](uint64_t, uint64_t bytes) { note("loaded", bytes); });
    seeker.registerCallbacksToSeekAbPFTSCs([&note](uint32_t threads) { note("carve", threads); },
                                           [&note](uint64_t, uint32_t rows) { note("carved", rows); });
    quelt::sqlite::SeekProgressIndicator indicator;
    seeker.registerSeekAbPFTSCProgressIndicator(&indicator);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    Rows once = seeker.getAbPFTSCs();
    ASSERT_FALSE(once.empty());
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded());
    Rows twice = seeker.getAbPFTSCs();

    std::string size = std::to_string(readFile(book.path).size());
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "loaded " + size, "carve 2",
                                               "carved " + std::to_string(once.size()), "load", "loaded " + size,
                                               "carve 2", "carved " + std::to_string(twice.size())}));
    EXPECT_EQ(twice.size(), 2 * once.size());
    std::multiset<std::string> doubled = printed(once);
    for (const std::string &line : printed(once))
        doubled.insert(line);
    EXPECT_EQ(printed(twice), doubled);
    // Every row keeps its docid order among both runs' rows.
    EXPECT_TRUE(std::is_sorted(twice.begin(), twice.end(), byDocid));
    unsigned pages = 0;
    unsigned long long elapsed = 0;
    unsigned done = 0;
    unsigned records = 0;
    bool completed = false;
    indicator.get(pages, elapsed, done, records, completed);
    EXPECT_TRUE(completed);
    EXPECT_EQ(done, pages);

    seeker.reset();
    EXPECT_TRUE(seeker.getAbPFTSCs().empty());
    // Rows handed out stay valid.
    EXPECT_EQ(once.front()->getObtainWay(), Entity::OBTAIN_WAY_SEEKED);
}

TEST(IosAddressBookSeeker, FailuresOfTheFileComeBackUnchanged)
{
    TempDir dir;
    std::string missing = dir.file("missing.sqlitedb");
    std::string badHeader = dir.file("bad.sqlitedb");
    std::string image = sqliteImage(2, 1024);
    image[0] = 'X';
    writeFile(badHeader, image);

    const std::pair<std::string, std::string> cases[] = {
        {missing, "SqliteDB: open[" + missing + "] fail!"},
        {badHeader, "SqliteDB: magic number invalid!"},
    };
    for (const auto &c : cases) {
        IosAddressBookSeeker seeker(c.first);
        bool carved = false;
        seeker.registerCallbacksToSeekAbPFTSCs([&carved](uint32_t) { carved = true; }, nullptr);
        Incident incident;
        seeker.seek(1, incident);
        EXPECT_EQ(incident.getCode(), -1) << c.first;
        EXPECT_EQ(incident.getMessage(), c.second);
        EXPECT_EQ(incident.getFilename(), "src/Database");
        EXPECT_FALSE(carved);
        EXPECT_TRUE(seeker.getAbPFTSCs().empty());
    }
}

namespace {

// A leaf page of the content table built by hand, holding one live cell at
// LIVE_CELL right behind a byte with its high bit set, and the same record
// bytes again at two places that are no cells.
class HandPage {
public:
    static constexpr unsigned PAGE_SIZE = 512;
    static constexpr unsigned LIVE_CELL = 400;
    static constexpr unsigned COPY = 200;
    static constexpr unsigned HEADLESS_COPY = 100;

    HandPage() : image_(sqliteImage(2, PAGE_SIZE))
    {
        // Record of 25 columns: docid (NULL), c0First text, 15 NULLs, c16Email text, NULLs.
        std::string types(1, '\0');
        types += char(13 + 2 * FIRST.size());
        types += std::string(15, '\0');
        types += char(13 + 2 * EMAIL.size());
        types += std::string(8, '\0');
        record_ = char(types.size() + 1) + types + FIRST + EMAIL;
        std::string cell = char(record_.size()) + std::string("\x82\x2c", 2) + record_; // docid 300
        char *page = &image_[PAGE_SIZE];
        page[0] = 0x0D;
        putBe16(image_, PAGE_SIZE + 3, 1);
        putBe16(image_, PAGE_SIZE + 5, LIVE_CELL);
        putBe16(image_, PAGE_SIZE + 8, LIVE_CELL);
        std::memcpy(page + LIVE_CELL, cell.data(), cell.size());
        page[LIVE_CELL - 1] = '\xE5';
        std::memcpy(page + COPY, cell.data(), cell.size());
        std::memcpy(page + HEADLESS_COPY, cell.data(), cell.size());
        // No varint ends in front of the second serial type: no head at all.
        page[HEADLESS_COPY + 4] = '\x9A';
        data_.reset(new char[image_.size()], std::default_delete<char[]>());
        std::memcpy(data_.get(), image_.data(), image_.size());
    }

    // The record the carver finds at the cell of the given offset.
    std::shared_ptr<Record> recordAt(unsigned cell) const
    {
        unsigned second = cell + 3 + 2; // payload size, two-byte rowid, header size, first type
        unsigned firstAt = cell + 3 + static_cast<unsigned>(record_[0]);
        auto record = std::make_shared<Record>();
        record->setPageNumber(2);
        record->setRecordSkippedHead(RecordSkippedHead::parse(data_.get() + PAGE_SIZE, second));
        record->add(std::make_shared<FieldValue>(2, 1, "c0First", 13 + 2 * FIRST.size(), firstAt,
                                                 static_cast<unsigned>(FIRST.size()), FIRST, false));
        record->add(std::make_shared<FieldValue>(2, 17, "c16Email", 13 + 2 * EMAIL.size(),
                                                 firstAt + static_cast<unsigned>(FIRST.size()),
                                                 static_cast<unsigned>(EMAIL.size()), EMAIL, false));
        return record;
    }

    const std::shared_ptr<char> &data() const { return data_; }
    void breakPageType() { data_.get()[PAGE_SIZE] = 0x0A; }

    const std::string FIRST = "张三";
    const std::string EMAIL = "zhang@example.com";

private:
    std::string image_;
    std::string record_;
    std::shared_ptr<char> data_;
};

} // namespace

TEST(IosAddressBookSeeker, StatusComesFromTheLiveCellsOfThePage)
{
    HandPage page;
    struct Case {
        unsigned cell;
        bool pageReadable;
        unsigned short status;
        unsigned offset; // 0: none
    };
    const Case cases[] = {
        {HandPage::LIVE_CELL, true, Entity::DELETED_STATUS_NORMAL, HandPage::LIVE_CELL},
        {HandPage::COPY, true, Entity::DELETED_STATUS_DELETED, HandPage::COPY},
        {HandPage::HEADLESS_COPY, true, Entity::DELETED_STATUS_UNKNOWN, 0},
        // Without the cells only the backward read is left, which takes the
        // byte in front of the cell for part of its head.
        {HandPage::LIVE_CELL, false, Entity::DELETED_STATUS_DELETED, HandPage::LIVE_CELL - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cell) + (c.pageReadable ? "" : " unreadable page"));
        if (!c.pageReadable)
            page.breakPageType();
        NativeAbPFTSCSeekEventHandler handler(page.data(), HandPage::PAGE_SIZE, HandPage::PAGE_SIZE);
        handler.seekingPage(2);
        auto record = page.recordAt(c.cell);
        ASSERT_EQ(handler.seekedRecord(record), 1u);
        const Row &row = *handler.getRows().back();
        EXPECT_EQ(row.getDeletedStatus(), c.status);
        EXPECT_EQ(row.isValid(Row::RECORD_PAGE_OFFSET), c.offset != 0);
        EXPECT_EQ(row.getRecordPageOffset(), c.offset);
        EXPECT_EQ(row.isValid(Row::DOCID), c.offset != 0);
        EXPECT_EQ(row.getDocid(), c.offset != 0 ? 300 : 0);
        EXPECT_EQ(row.getC0First(), page.FIRST);
        EXPECT_FALSE(row.isNull(Row::C16_EMAIL));
        EXPECT_FALSE(row.isValid(Row::TIDY_TELNOS));
    }
}

TEST(IosAddressBookSeeker, DebugPrintShowsTheItemsThatHoldValues)
{
    Row row(Entity::OBTAIN_WAY_SEEKED);
    row.setPageNumber(3);
    row.setDeletedStatus(Entity::DELETED_STATUS_DELETED);
    row.setRecordPageOffset(812);
    row.setDocid(-5);
    row.setC1Last("李");
    row.setC15Phone("1 2 3 4");
    row.setC16Email("bad");
    row.setNullValue(Row::C16_EMAIL);
    row.setNullValue(Row::C19_URL);
    row.setC17Address("上海");
    row.setTidyTelnos({"123456", "654321"});
    std::ostringstream out;
    out << row;
    EXPECT_EQ(out.str(), "PageNumber: 3\nStatus: Deleted\nOffset: 812\nDocid: -5\nLast: 李\n"
                         "Searched Phones: 1 2 3 4\nAddress: 上海\nTelphones: 123456 654321\n");
    Row empty(Entity::OBTAIN_WAY_SEEKED);
    out.str("");
    out << empty;
    EXPECT_EQ(out.str(), "Status: Unknown\n");
    empty.setDeletedStatus(4);
    out.str("");
    out << empty;
    EXPECT_EQ(out.str(), "Status: \n");
}

// A deleted contact is recovered however few of its columns hold values: of
// an iOS 15 book, two that hold only a name, beside one with a phone number
// and an e-mail address, all deleted from one leaf.
TEST(IosAddressBookSeeker, DeletedContactsThatHoldOnlyANameAreRecovered)
{
    TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    {
        AddressBookFixture book(path, 4096, AB_COLUMNS_IOS15);
        book.exec("BEGIN");
        for (long long docid = 1; docid <= 12; ++docid)
            book.add(docid, {{"First", "Contact" + std::to_string(docid)},
                             {"Last", "Kept"},
                             {"Phone", "1380013800" + std::to_string(docid % 10)},
                             {"Email", "kept" + std::to_string(docid) + "@example.com"}});
        book.add(13, {{"First", "This Is"}, {"Last", "DFIR"}});
        book.add(14, {{"First", "This"}, {"Last", "DFIR"}});
        book.add(15, {{"First", "Full"}, {"Last", "Deleted"}, {"Phone", "13900139000"}, {"Email", "f@example.com"}});
        book.exec("COMMIT");
        for (long long docid : {13, 14, 15})
            book.remove(docid);
    }
    const Rows rows = seekRows(path, 1);
    const struct {
        const char *first;
        const char *last;
    } deleted[] = {{"This Is", "DFIR"}, {"This", "DFIR"}, {"Full", "Deleted"}};
    for (const auto &contact : deleted) {
        const auto found = std::count_if(rows.begin(), rows.end(), [&contact](const std::shared_ptr<Row> &row) {
            return row->getDeletedStatus() != Entity::DELETED_STATUS_NORMAL && row->getC0First() == contact.first
                && row->getC1Last() == contact.last;
        });
        EXPECT_EQ(found, 1) << contact.first << " " << contact.last;
    }
}
