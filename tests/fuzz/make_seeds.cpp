// Writes the seed corpora of the fuzz targets into one folder per target:
//
//   make_seeds <folder>
//
// Small real inputs of each kind, shaped as phones write them: CREATE TABLE
// statements, a Manifest.mbdb, XML and binary Info.plist files, thumbnail
// files, an sms.db and an address book with deleted rows and each with two
// tables naming one empty root leaf, each also with the write-ahead log
// beside it (whole, torn, every table in it), a WeChat session cache and
// WeChat messages of each kind, and the structural bytes that sw and the
// carver's sms.db are fuzzed on, and sw's log.
#include "AddressBookFixture.h"
#include "ContactsFixtures.h"
#include "FuzzPair.h"
#include "IthmbFixture.h"
#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char *const AB_CONTENT =
    "CREATE TABLE ABPersonFullTextSearch_content (docid INTEGER PRIMARY KEY, c0First TEXT, c1Last TEXT, c2Middle "
    "TEXT, c15Phone TEXT, c16Email TEXT);";

const char *const STATEMENTS[] = {
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country TEXT, service "
    "TEXT NOT NULL, uncanonicalized_id TEXT, person_centric_id TEXT DEFAULT NULL, UNIQUE (id, service) )",
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT, replace "
    "INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country TEXT, "
    "attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, service TEXT, date INTEGER, "
    "associated_message_guid TEXT DEFAULT NULL, payload_data BLOB)",
    AB_CONTENT,
    "create table t (\r\n\ta VARCHAR(16) NOT NULL,\n\tb DECIMAL(10, 2) DEFAULT -1.5,\n\tc TEXT DEFAULT 'x|y'\n);;\n",
    "CREATE TABLE t (a INT, b TEXT, CONSTRAINT pk PRIMARY KEY (a, b), CHECK (b <> ','), FOREIGN KEY (a) "
    "REFERENCES u(x) ON DELETE CASCADE)",
    "CREATE TABLE t (y TEXT, X INTEGER, CONSTRAINT pk PRIMARY KEY (\"x\" COLLATE nocase DESC))",
    "CREATE TABLE \"my table\" (\"first name\"TEXT NOT NULL, [last name] TEXT, `it``s` INT, 'note' BLOB)",
    "CREATE TABLE t (a INTEGER PRIMARY KEY DESC, b TEXT DEFAULT 'it''s') WITHOUT ROWID, STRICT",
    "CREATE VIRTUAL TABLE v USING fts4(a, b)",
    "CREATE TABLE t (n INTEGER NOT DEFERRABLE)",
};

bool writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// An mbdb text or data field: big-endian length, then the bytes.
std::string field(const std::string &bytes)
{
    return std::string{char(bytes.size() >> 8), char(bytes.size() & 0xFF)} + bytes;
}

std::string mbdbRecord(const std::string &domain, const std::string &path, unsigned char properties)
{
    std::string record = field(domain) + field(path) + "\xFF\xFF" + field(std::string(20, '\x5A')) + "\xFF\xFF";
    std::string fixed(40, '\0');
    fixed[0] = '\x81';  // a regular file, mode 0644
    fixed[1] = '\xA4';
    fixed[37] = '\x10'; // 16 bytes long
    fixed[39] = char(properties);
    record += fixed;
    for (unsigned char i = 0; i < properties; ++i)
        record += field("com.apple.key" + std::to_string(i)) + field(std::string("\x01\x02value", 7));
    return record;
}

std::string manifestMbdb()
{
    return std::string("mbdb\x05\x00", 6) + mbdbRecord("HomeDomain", "Library/SMS/sms.db", 0) +
           mbdbRecord("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", 1) +
           mbdbRecord("CameraRollDomain", "Media/PhotoData/Thumbnails/3303.ithmb", 2) +
           mbdbRecord("AppDomain-com.tencent.xin", "Documents/MM.sqlite", 0);
}

plist_t infoPlist()
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Device Name", plist_new_string("我的 iPhone"));
    plist_dict_set_item(dict, "Last Backup Date", plist_new_date(600000000, 0));
    plist_dict_set_item(dict, "Serial Number", plist_new_string("F2LX1234ABCD"));
    plist_dict_set_item(dict, "Product Version", plist_new_string("12.5.7"));
    return dict;
}

std::string ithmbFile(uint32_t width, uint32_t height, unsigned frames)
{
    std::string file(1, '\0'); // the fuzz target's format byte, 0 for 3303
    for (unsigned frame = 0; frame < frames; ++frame)
        file += testsupport::ithmbFrame(
            width, height,
            [frame](uint32_t row, uint32_t column) { return testsupport::ithmbMarkedPixel(frame, row, column); },
            frame == 1 ? testsupport::ithmbTrailerFree() : testsupport::ithmbTrailerInUse());
    return file;
}

void writeAddressBook(const std::string &path)
{
    testsupport::AddressBookFixture book(path, 1024);
    book.add(1, {{"First", "Hanna"}, {"Last", "Berg"}, {"Phone", "+46 70 123 45 67"}});
    book.add(2, {{"First", "王"}, {"Last", "小明"}, {"Email", "xm@example.cn"}});
    book.add(3, {{"Organization", "Quelt AB"}, {"Note", "deleted soon"}});
    book.remove(3);
    book.close();
}

// Session-cache records: single-byte tags of fields 8, 9 and 11, each a
// length and its bytes.
std::string sessionCache()
{
    std::string file;
    for (const auto &field : {std::pair<char, std::string>{'\x42', "wxid_friend"}, {'\x4a', "aux"},
                              {'\x5a', "你好，最后一条"}}) {
        file += field.first;
        file += static_cast<char>(field.second.size());
        file += field.second;
    }
    return file;
}

// WeChat messages as the bubble target reads them: type index, sender and
// flags, the sender's user name, NUL, the message.
const char *const BUBBLES[][3] = {
    {"\x00\x00", "", "晚上见 <b>"},
    {"\x00\x01", "wxid_a", "wxid_a:\n群里的话"},
    {"\x02\x01", "", "<msg><voicemsg voicelength=\"3200\"/></msg>"},
    {"\x03\x01", "", "<msg username=\"wxid_c\" nickname=\"C&lt;i&gt;\" smallheadimgurl=\"http://h/c\"/>"},
    {"\x05\x00", "", "<msg><appmsg><title>T</title><url>https://e.x/?a=1&amp;b=2</url><type>5</type></appmsg></msg>"},
    {"\x05\x01", "", "<msg><appmsg><des>张三：恭喜发财</des><type>2001</type></appmsg></msg>"},
    {"\x06\x00", "", "<voipinvitemsg><status>1</status></voipinvitemsg><voiplocalinfo><wordingtype>4</wordingtype>"
                     "<duration>27</duration></voiplocalinfo>"},
    {"\x01\x04", "", "<msg><img length=\"100\"/></msg>"},
    {"\x04\x02", "", "<msg><videomsg length=\"100\"/></msg>"},
};

// A small sms.db whose log drops a table, deletes two messages, edits one
// and adds one, on 1 KiB pages.
testsupport::LoggedSmsDb smallSmsHistory()
{
    testsupport::LoggedSmsDb history;
    history.checkpointed = testsupport::groupChatsSmsContent(4, 24, 7, 0, 1024);
    history.checkpointed.droppedRows = 0;
    history.changes.droppedRows = 4;
    history.changes.deleted = {2, 9};
    history.changes.edited[5] = "edited in the log";
    const long long date = history.checkpointed.messages.back().date + 60;
    history.changes.added.push_back({25, 1, "added in the log", "SMS", date, date + 45, 1, 0, 1, 0, false});
    history.changes.addedLinks[25] = {1};
    return history;
}

// Writes the logged database in each shape of its log that the seeds take,
// as pair inputs (see FuzzPair.h).
bool writePairs(const std::string &folder, const std::string &name, const testsupport::LoggedContent &content)
{
    const std::pair<const char *, testsupport::LogShape> shapes[] = {
        {"logged", testsupport::LogShape::CHANGES_IN_LOG},
        {"tables-in-log", testsupport::LogShape::TABLES_ONLY_IN_LOG},
        {"torn-log", testsupport::LogShape::TORN_LAST_FRAME},
        {"restarted-log", testsupport::LogShape::RESTARTED},
        {"ignored-log", testsupport::LogShape::TABLES_IN_IGNORED_LOG}};
    bool ok = true;
    for (const auto &shape : shapes) {
        const testsupport::TempDir dir;
        const testsupport::LoggedDatabase logged = testsupport::writeLogged(dir.path(), name, content, shape.second);
        ok = writeFile(folder + "/" + shape.first + ".pair",
                       fuzzsupport::pairInput(testsupport::readFile(logged.path), testsupport::readFile(logged.walPath))) &&
             ok;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const char *target :
         {"carve", "ddl", "manifest_mbdb", "info_plist", "ithmb", "sms_seeker", "address_book", "session_cache",
          "chat_bubble", "sw_placement", "sms_placement", "sw_log"})
        std::filesystem::create_directories(root + "/" + target);
    bool ok = true;
    int n = 0;
    for (const char *statement : STATEMENTS)
        ok = writeFile(root + "/ddl/statement-" + std::to_string(++n) + ".sql", statement) && ok;
    ok = writeFile(root + "/manifest_mbdb/Manifest.mbdb", manifestMbdb()) && ok;

    plist_t info = infoPlist();
    char *xml = nullptr;
    char *binary = nullptr;
    uint32_t xmlSize = 0;
    uint32_t binarySize = 0;
    plist_to_xml(info, &xml, &xmlSize);
    plist_to_bin(info, &binary, &binarySize);
    ok = xml && binary && writeFile(root + "/info_plist/Info.xml.plist", std::string(xml, xmlSize)) &&
         writeFile(root + "/info_plist/Info.binary.plist", std::string(binary, binarySize)) && ok;
    std::free(xml);
    std::free(binary);
    plist_free(info);

    ok = writeFile(root + "/ithmb/three-frames.ithmb", ithmbFile(24, 22, 3)) && ok;

    // sw's message database and the SMS seeker's sms.db: which structural
    // byte (two bytes), and what is written over it.
    const std::pair<const char *, std::string> structure[] = {
        {"first-byte-zeroed", std::string("\x00\x00\x00", 3)},
        {"byte-300-all-ones", std::string("\x01\x2C\xFF", 3)},
        {"byte-1000-zeroed", std::string("\x03\xE8\x00", 3)},
        {"byte-2000-leaf-type", std::string("\x07\xD0\x0D", 3)},
    };
    for (const auto &seed : structure) {
        for (const char *target : {"sw_placement", "sms_placement", "sw_log"})
            ok = writeFile(root + "/" + target + "/" + seed.first, seed.second) && ok;
    }

    testsupport::writeSmsDb(root + "/sms_seeker/sms.db",
                            testsupport::sampleSmsContent(testsupport::SmsDateStyle::Nanoseconds, 12));
    // Root leaves whose cell pointers go astray: SQLite's live reads stop
    // there, or read the page header as a row.
    const unsigned PAST_THE_PAGE = 0xFFF0;
    for (const auto &cut : {std::make_pair("message", PAST_THE_PAGE), std::make_pair("handle", 0u)}) {
        const std::string path = root + "/sms_seeker/" + cut.first + "-cut.db";
        testsupport::writeSmsDb(path, testsupport::sampleSmsContent(testsupport::SmsDateStyle::Seconds, 6));
        testsupport::pointRootLeafCell(path, cut.first, 1, cut.second);
    }
    testsupport::writeSharedRootSmsDb(root + "/sms_seeker/shared-root.db");
    ok = writePairs(root + "/sms_seeker", "sms.db", testsupport::loggedSmsContent(smallSmsHistory())) && ok;
    writeAddressBook(root + "/address_book/AddressBook.sqlitedb");
    testsupport::LoggedBook book = testsupport::oneContactBook();
    book.pageSize = 1024;
    ok = writePairs(root + "/address_book", "AddressBook.sqlitedb", testsupport::loggedBookContent(book)) && ok;
    testsupport::writeSharedEmptyRootDb(root + "/address_book/shared-root.sqlitedb", 1024,
                                        {{"ABPersonFullTextSearch_content", AB_CONTENT},
                                         {"ABPerson", "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT)"}});
    ok = writeFile(root + "/session_cache/session.cache", sessionCache()) && ok;
    n = 0;
    for (const auto &bubble : BUBBLES)
        ok = writeFile(root + "/chat_bubble/message-" + std::to_string(++n),
                       std::string(bubble[0], 2) + bubble[1] + std::string(1, '\0') + bubble[2]) && ok;
    return ok ? 0 : 1;
}
