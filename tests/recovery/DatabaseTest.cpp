/*
 * Exercises how a Database opens an SQLite file, works out its geometry and hands out page bytes.
 * Most tests build a small image, damage chosen header bytes, write it through openImage and then
 * look at two separate results: the Incident filled by open, which tells whether the file was
 * taken at all, and getRefusalIncident, which tells whether SQLite would refuse a file that was
 * read anyway. Page bytes come either into the caller's buffer, from readPage and readPages, or as
 * one shared buffer, from getData; both ways report an incident once the database is closed.
 */
#include "common/CommonException.h"
#include "carve/Database.h"

#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

using quelt::common::Incident;
using quelt::sqlite::Database;
using testsupport::TempDir;
using testsupport::putBe16;
using testsupport::putBe32;

namespace {

// The default of 512 is the smallest page size SQLite allows, which keeps images short and puts
// page n at byte (n - 1) * 512.
std::string image(unsigned pages, unsigned pageSize = 512)
{
    return testsupport::sqliteImage(pages, pageSize);
}

// The name is the same at each call, so a second call in one test replaces the file an earlier one
// opened; the reopening test relies on that. The incident is returned and not asserted, because
// several callers expect a failure.
Incident openImage(const TempDir &dir, const std::string &bytes, Database &db)
{
    std::string path = dir.file("image.db");
    testsupport::writeFile(path, bytes);
    Incident incident;
    db.open(path, incident);
    return incident;
}

// One header field, the value written into it and what open must make of it. The offset counts
// from the start of the file.
struct HeaderCase {
    size_t offset;
    int width; // 1, 2 or 4 bytes
    unsigned value;
    // How SQLite takes the value: the file refused, read past (SQLite
    // refuses it, but the file tells what the field should be) and said,
    // or read as any other.
    enum Outcome { REFUSED, READ_PAST, READ } outcome;
    // What the message is compared with depends on the outcome: the incident of open for REFUSED,
    // the refusal incident without its common ending for READ_PAST. It is empty for READ, which
    // must leave no refusal message.
    const char *message;
};

// Header integers in SQLite files are big-endian, so 1000 at offset 16 is stored as the bytes 03
// E8. Every width other than 1 and 2 is written as four bytes.
void putField(std::string &bytes, const HeaderCase &c)
{
    if (c.width == 1)
        bytes[c.offset] = static_cast<char>(c.value);
    else if (c.width == 2)
        putBe16(bytes, c.offset, c.value);
    else
        putBe32(bytes, c.offset, c.value);
}

} // namespace

// Each case changes a single field of an otherwise good four-page image, so the outcome can come
// from that field alone.
TEST(DatabaseTest, EachHeaderFieldIsTakenAsSqliteTakesIt)
{
    // The ending shared by the READ_PAST messages, kept out of the table and appended when the
    // refusal incident is compared.
    const char *const REFUSED_BY_SQLITE = ": SQLite itself refuses such a file!";
    // The values sit at the edges of what is taken. Page size 1000 is no power of two, and 256 is
    // one but below 512. Reserved space 33 leaves 512 - 33 = 479 usable bytes, one fewer than the
    // 480 needed. Schema format 0x104 passes where 5 does not: its low byte is 4. Text encoding 4
    // passes like 0, since 4 & 3 is 0, while 2 and 3 are the UTF-16 encodings.
    const HeaderCase cases[] = {
        {0, 1, 'X', HeaderCase::REFUSED, "SqliteDB: magic number invalid!"},
        {16, 2, 1000, HeaderCase::REFUSED, "SqliteDB: page size[1000] invalid!"},
        {16, 2, 256, HeaderCase::REFUSED, "SqliteDB: page size[256] invalid!"},
        {18, 1, 3, HeaderCase::READ, ""},
        {19, 1, 0, HeaderCase::READ, ""},
        {19, 1, 3, HeaderCase::READ_PAST, "SqliteDB: File format read version[3] is none SQLite reads; the file was read as its format is"},
        {20, 1, 33, HeaderCase::REFUSED, "SqliteDB: Reserved space[33] leaves fewer than[480] usable bytes a page!"},
        {21, 1, 65, HeaderCase::READ_PAST, "SqliteDB: Maximum embedded payload fraction[65] invalid; read as[64], the only one SQLite allows"},
        {22, 1, 31, HeaderCase::READ_PAST, "SqliteDB: Minimum  embedded payload fraction[31] invalid; read as[32], the only one SQLite allows"},
        {23, 1, 0, HeaderCase::READ_PAST, "SqliteDB: Leaf payload fraction[0] invalid; read as[32], the only one SQLite allows"},
        {44, 4, 0, HeaderCase::READ, ""},
        {44, 4, 0x104, HeaderCase::READ, ""},
        {44, 4, 5, HeaderCase::READ_PAST, "SqliteDB: The schema format number[5] is none SQLite reads"},
        {52, 4, 5, HeaderCase::READ, ""},
        {56, 4, 0, HeaderCase::READ, ""},
        {56, 4, 4, HeaderCase::READ, ""},
        {56, 4, 2, HeaderCase::REFUSED, "SqliteDB: The database text encoding[2] not supported!"},
        {56, 4, 3, HeaderCase::REFUSED, "SqliteDB: The database text encoding[3] not supported!"},
    };
    TempDir dir;
    for (const HeaderCase &c : cases) {
        // Offsets recur in the table, so it takes offset and value together to name a failing
        // case.
        SCOPED_TRACE(c.offset);
        SCOPED_TRACE(c.value);
        std::string bytes = image(4);
        putField(bytes, c);
        Database db;
        Incident incident = openImage(dir, bytes, db);
        // A refused file still leaves isOpen true, with no file name and page size 0. isOpen alone
        // therefore does not tell whether a file was accepted; the incident does.
        if (c.outcome == HeaderCase::REFUSED) {
            EXPECT_EQ(incident.getCode(), -1);
            EXPECT_EQ(incident.getMessage(), c.message);
            EXPECT_EQ(incident.getFilename(), "src/Database");
            EXPECT_EQ(incident.getFunctionName(), "open");
            EXPECT_TRUE(db.isOpen());
            EXPECT_EQ(db.getDbFilename(), "");
            EXPECT_EQ(db.getPageSize(), 0u);
            continue;
        }
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        EXPECT_EQ(db.getPageSize(), 512u);
        EXPECT_EQ(db.getPages(), 4u);
        // Success of open is not enough here: a value that was read past must be said, and one
        // SQLite takes must leave the message empty.
        EXPECT_EQ(db.getRefusalIncident().getMessage(),
                  c.outcome == HeaderCase::READ_PAST ? std::string(c.message) + REFUSED_BY_SQLITE : "");
    }
}

// A page size field that SQLite refuses, that makes the database size the
// header keeps longer than the file, or of smaller pages than the file's,
// in which page 1's b-tree header does not hold, is taken from where the
// pages' b-tree headers lie, and said; a damaged header of page 1 alone
// leaves the field's size standing.
TEST(DatabaseTest, APageSizeTheFileDoesNotHaveIsTakenFromItsPages)
{
    TempDir dir;
    const std::string path = dir.file("pages.db");
    {
        // The fixture lives in a block of its own, so that SQLite has closed the file before its
        // bytes are read below.
        testsupport::SqliteFixture fixture(path, 4096);
        fixture.exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)");
        // printf('%.100c', 'x') repeats the character 100 times, so the 200 rows hold 20000 bytes
        // of text. That is more than four pages of 4096 bytes (16384), which gives the search for
        // the page size several b-tree pages to go by.
        fixture.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                     "INSERT INTO t (b) SELECT printf('%.100c', 'x') FROM n");
        fixture.close();
    }
    const std::string file = testsupport::readFile(path);
    const unsigned pages = static_cast<unsigned>(file.size() / 4096);
    ASSERT_GT(pages, 4u);
    // 8192, 2048 and 512 are sizes SQLite allows but not this file's, 1 is how SQLite writes
    // 65536, and 1536 and 4097 are no powers of two. The message quotes the field as stored, so
    // the 1 shows as [1] and not as 65536.
    for (unsigned field : {8192u, 1u, 1536u, 4097u, 2048u, 512u}) {
        SCOPED_TRACE(field);
        std::string bytes = file;
        putBe16(bytes, 16, field);
        Database db;
        Incident incident = openImage(dir, bytes, db);
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        EXPECT_EQ(db.getPageSize(), 4096u);
        EXPECT_EQ(db.getPages(), pages);
        EXPECT_EQ(db.getRefusalIncident().getMessage(),
                  "SqliteDB: page size[" + std::to_string(field)
                      + "] invalid; the pages show[4096], which was read: SQLite itself refuses such a file!");
    }
    // Page 1's b-tree header follows the 100-byte file header, and its two-byte start of the cell
    // content is 5 bytes in: 100 + 5 = 105. SQLite reads a 0 there as 65536, which cannot hold in
    // a page of 4096 bytes. The page size field itself stays untouched, so 4096 must stand with
    // nothing said.
    const size_t PAGE_1_CONTENT_START_AT = 105;
    std::string bytes = file;
    putBe16(bytes, PAGE_1_CONTENT_START_AT, 0);
    Database db;
    Incident incident = openImage(dir, bytes, db);
    ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
    EXPECT_EQ(db.getPageSize(), 4096u);
    EXPECT_EQ(db.getRefusalIncident().getMessage(), "");
}

TEST(DatabaseTest, AcceptedGeometries)
{
    TempDir dir;
    // Reserved space up to what leaves 480 usable bytes.
    struct { unsigned pageSize; unsigned reserved; } cases[] = {{65536, 0}, {65536, 255}, {4096, 255}, {512, 32}};
    for (const auto &c : cases) {
        // 65536 does not fit the two-byte page size field and is stored as 1, so getPageSize must
        // give back the real size and not the stored number.
        std::string bytes = image(2, c.pageSize);
        // 255 is the most this one-byte field can hold. Where char is signed it is stored as -1,
        // so the value has to be read as unsigned to come back as 255. The last case, 512 - 32,
        // leaves exactly 480 bytes.
        bytes[20] = static_cast<char>(c.reserved);
        Database db;
        Incident incident = openImage(dir, bytes, db);
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        EXPECT_EQ(db.getPageSize(), c.pageSize);
        EXPECT_EQ(db.getReservedSpacePerPage(), c.reserved);
        EXPECT_EQ(db.getPages(), 2u);
        // Text encoding 1 is UTF-8.
        EXPECT_EQ(db.getTextEncoding(), 1u);
        EXPECT_EQ(db.getDbFilename(), dir.file("image.db"));
    }
}

TEST(DatabaseTest, OpenFailsForMissingAndShortFiles)
{
    TempDir dir;
    Database db;
    Incident incident;
    db.open(dir.file("missing.db"), incident);
    EXPECT_EQ(incident.getMessage(), "SqliteDB: open[" + dir.file("missing.db") + "] fail!");

    // 99 bytes is one short of SQLite's 100-byte file header. The same Database is used for all
    // three failures, so a failed open must not hinder the next one.
    incident = openImage(dir, image(1).substr(0, 99), db);
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_FALSE(incident.getMessage().empty());
    // Without an Incident to fill, open reports the same kind of failure by throwing.
    EXPECT_THROW(db.open(dir.file("missing.db")), quelt::common::CommonException);
}

TEST(DatabaseTest, FilesOfFourGibibytesOrMoreAreRefused)
{
    TempDir dir;
    // 65537 pages of 65536 bytes, a sparse file: the 32-bit product would
    // wrap to 65536.
    const uint64_t PAGES = 65537;
    const uint64_t PAGE_SIZE = 65536;
    // Only the header matters here. Keeping 200 bytes and letting resize_file add the rest as a
    // hole avoids writing 4 GiB.
    std::string bytes = image(1, PAGE_SIZE).substr(0, 200);
    putBe32(bytes, 28, PAGES);
    const std::string path = dir.file("image.db");
    testsupport::writeFile(path, bytes);
    // Both constants are 64 bits wide, so the product is not cut: 65537 * 65536 = 4295032832,
    // which is 65536 more than 2^32 and is the number the message must show.
    std::filesystem::resize_file(path, PAGES * PAGE_SIZE);
    Database db;
    Incident incident;
    db.open(path, incident);
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_EQ(incident.getMessage(), "SqliteDB: Database size[4295032832] too big!");

    // The same header on the 200 bytes alone: the file holds no page.
    incident = openImage(dir, bytes, db);
    ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
    // 200 / 65536 gives 0 whole pages. The file still opens, but the header's 65537 pages are more
    // than it holds, hence the refusal incident.
    EXPECT_EQ(db.getPages(), 0u);
    EXPECT_FALSE(db.getRefusalIncident().succeeded());
}

// SQLite takes the database size at header offset 28 only when it is not 0
// and the change counter (offset 24) equals the version-valid-for number
// (offset 92), and refuses a file that is shorter. The page count is what
// the file holds, whatever the header says: a size damaged to less leaves
// rows on the pages past it. The header checks that depend on it use the
// count so found.
TEST(DatabaseTest, TheHeaderSizeCountsOnlyWhereSqliteTakesIt)
{
    const unsigned FILE_PAGES = 4;
    const unsigned FREELIST_AND_ROOTS = 3; // the first trunk, the free pages, the largest root
    // One combination of the three header numbers; pages is the count getPages must give,
    // refusedBySqlite whether a refusal must be reported beside it.
    struct Case {
        const char *name;
        unsigned inHeader;
        unsigned counter;
        unsigned validFor;
        unsigned pages;
        bool refusedBySqlite;
    };
    // Only the last case is a refusal: the counters agree (7 and 7), so the 6 counts, and 6 is
    // more than the 4 pages present. In the stale case 7 and 6 differ, so the 2 is passed over.
    const Case cases[] = {
        {"valid, the file longer", 3, 7, 7, FILE_PAGES, false},
        {"stale", 2, 7, 6, FILE_PAGES, false},
        {"zero", 0, 7, 7, FILE_PAGES, false},
        {"larger than the file", 6, 7, 7, FILE_PAGES, true},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = image(FILE_PAGES);
        putBe32(bytes, 24, c.counter);
        putBe32(bytes, 28, c.inHeader);
        putBe32(bytes, 92, c.validFor);
        // 3 lies within the file's 4 pages but past the 2 of the stale header and the 0 of the
        // zero one. Checking these fields against the header's number would make those cases fail.
        for (size_t at : {32, 36, 52})
            putBe32(bytes, at, FREELIST_AND_ROOTS);
        Database db;
        Incident incident = openImage(dir, bytes, db);
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        EXPECT_EQ(db.getPages(), c.pages);
        EXPECT_EQ(db.getRefusalIncident().succeeded(), !c.refusedBySqlite);
        std::shared_ptr<char> data = db.getData(incident);
        ASSERT_NE(data, nullptr) << incident.getMessage();
        // The comparison reaches the last page, so in the first case page 4, which the header's
        // size of 3 leaves out, must be loaded too.
        EXPECT_EQ(std::string(data.get(), c.pages * 512), bytes.substr(0, c.pages * 512));
    }
    // The counters stay as the image comes with them, and this time the whole text of the refusal
    // is compared.
    std::string bytes = image(FILE_PAGES);
    putBe32(bytes, 28, 6);
    Database db;
    ASSERT_TRUE(openImage(dir, bytes, db).succeeded());
    EXPECT_EQ(db.getRefusalIncident().getMessage(),
              "SqliteDB: the header's database size[6] pages is larger than the file's[4] pages, which are read: "
              "SQLite itself refuses such a file!");
}

TEST(DatabaseTest, ZeroPagesGiveAnEmptyBuffer)
{
    TempDir dir;
    std::string bytes = image(0);
    Database db;
    ASSERT_TRUE(openImage(dir, bytes, db).succeeded());
    Incident incident;
    // getData returns null for a failure, as after close, so a file without pages has to give a
    // buffer that is not null.
    EXPECT_NE(db.getData(incident), nullptr);
    EXPECT_TRUE(incident.succeeded());
}

// SQLite opens a file whose freelist fields name pages past its end, and
// reads its tables: the freelist is not followed there, and the file opens.
TEST(DatabaseTest, FreelistFieldsPastTheFileLeaveItReadable)
{
    const size_t FIRST_TRUNK = 32;
    const size_t FREE_PAGES = 36;
    TempDir dir;
    for (size_t field : {FIRST_TRUNK, FREE_PAGES}) {
        std::string bytes = image(4);
        // 5 is one more than the file's 4 pages, so it is too large both as the number of the
        // first trunk page and as the count of free pages.
        putBe32(bytes, field, 5);
        Database db;
        EXPECT_TRUE(openImage(dir, bytes, db).succeeded()) << field;
        EXPECT_EQ(db.getPages(), 4u);
    }
}

TEST(DatabaseTest, PageReadsCheckTheirRange)
{
    TempDir dir;
    std::string bytes = image(2);
    // Pages count from 1, so byte 512 is the first byte of page 2. The mark shows that readPage(2)
    // does not start at the wrong page.
    bytes[512] = 'P';
    Database db;
    ASSERT_TRUE(openImage(dir, bytes, db).succeeded());
    std::string page(1024, '\0');
    Incident incident;
    db.readPage(2, &page[0], incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(page[0], 'P');
    // Reading no pages from just past the end is allowed: start 3 with count 0 asks for nothing
    // beyond page 2.
    db.readPages(3, 0, &page[0], incident);
    EXPECT_TRUE(incident.succeeded());

    // The last case guards against overflow: 2 + 4294967295 wraps to 1 in 32 bits, so a check on
    // the plain sum would take the range as lying within 2 pages. The single flag picks the
    // method, as the two word their messages differently.
    struct { unsigned start, count; bool single; const char *message; } cases[] = {
        {0, 1, true, "PageNumber[0] is invalid!"},
        {3, 1, true, "PageNumber to be read[3] is beyond pages[2]!"},
        {0, 1, false, "pageNumberStart[0] is invalid!"},
        {2, 2, false, "pageNumberStart[2], readPageNum[2] is beyond pages[2]!"},
        {2, 0xFFFFFFFF, false, "pageNumberStart[2], readPageNum[4294967295] is beyond pages[2]!"},
    };
    for (const auto &c : cases) {
        if (c.single)
            db.readPage(c.start, &page[0], incident);
        else
            db.readPages(c.start, c.count, &page[0], incident);
        // A bad range has code -2, which keeps it apart from the -1 of a failed open.
        EXPECT_EQ(incident.getCode(), -2);
        EXPECT_EQ(incident.getMessage(), c.message);
    }
    db.close();
    // Page 1 is within the file, so only the close can be the reason for this failure.
    db.readPage(1, &page[0], incident);
    EXPECT_EQ(incident.getMessage(), "Database unopened!");
}

TEST(DatabaseTest, GetDataLoadsTheDeclaredPagesOnce)
{
    TempDir dir;
    // The 14 extra bytes make no whole page: 1038 / 512 is 2, and the buffer must end after byte
    // 1024.
    std::string bytes = image(2) + "trailing bytes";
    Database db;
    ASSERT_TRUE(openImage(dir, bytes, db).succeeded());
    Incident incident;
    std::shared_ptr<char> data = db.getData(incident);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data.get(), 1024), bytes.substr(0, 1024));
    // Equal pointers show that the second call hands out the buffer already loaded instead of
    // reading the file again.
    EXPECT_EQ(db.getData(incident), data);

    // A file shorter than its header says gives its whole pages.
    Database shortDb;
    // 1000 bytes hold one page of 512 and a rest of 488, which is dropped.
    ASSERT_TRUE(openImage(dir, bytes.substr(0, 1000), shortDb).succeeded());
    EXPECT_EQ(shortDb.getPages(), 1u);
    data = shortDb.getData(incident);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data.get(), 512), bytes.substr(0, 512));
}

TEST(DatabaseTest, GetDataAfterReopeningLoadsTheFileAsItIsNow)
{
    TempDir dir;
    Database db;
    ASSERT_TRUE(openImage(dir, image(1), db).succeeded());
    Incident incident;
    std::shared_ptr<char> before = db.getData(incident);
    ASSERT_NE(before, nullptr);

    std::string grown = image(2);
    // Byte 1000 lies in page 2, which the first file did not have, so a buffer kept from the first
    // open could not pass.
    grown[1000] = 'x';
    // The database is opened again without a close in between, so open itself must let go of the
    // buffer loaded before.
    ASSERT_TRUE(openImage(dir, grown, db).succeeded());
    std::shared_ptr<char> after = db.getData(incident);
    ASSERT_NE(after, nullptr);
    // Holding on to before keeps its memory in use, so the new buffer cannot get the same address
    // and the comparison is sound. The old buffer must also keep its old bytes, since a caller may
    // still be reading them.
    EXPECT_NE(after, before);
    EXPECT_EQ(std::string(after.get(), 1024), grown);
    EXPECT_EQ(std::string(before.get(), 512), image(1));

    db.close();
    EXPECT_EQ(db.getData(incident), nullptr);
    EXPECT_EQ(incident.getMessage(), "Database unopened!");
}

TEST(DatabaseTest, OpensARealDatabaseAndPrintsItsGeometry)
{
    TempDir dir;
    std::string path = dir.file("real.db");
    {
        testsupport::SqliteFixture fixture(path, 1024);
        fixture.exec("CREATE TABLE t (a INTEGER, b TEXT)");
    }
    Database db;
    Incident incident;
    db.open(path, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
    std::ostringstream out;
    out << db;
    // The two pages are the schema page and the root page of the still empty table.
    EXPECT_EQ(out.str(), "DbFilename: " + path + "\nPage Size: 1024\nReserved Space: 0\nPages: 2\nTextEncoding: 1\n");
}

// The carving threads of a seek read one file's pages at once (each
// carver's usable size is read from the file): every read gets its own
// pages' bytes.
TEST(DatabaseTest, PagesReadOnSeveralThreadsAtOnceAreEachTheirOwn)
{
    const unsigned PAGES = 64;
    const unsigned PAGE_SIZE = 512;
    const unsigned THREADS = 8;
    const unsigned READS = 200;
    TempDir dir;
    std::string bytes = image(PAGES, PAGE_SIZE);
    // Each page past the first marked with its number.
    for (unsigned n = 2; n <= PAGES; ++n)
        std::memset(&bytes[(n - 1) * PAGE_SIZE], static_cast<int>(n), PAGE_SIZE);
    Database db;
    ASSERT_TRUE(openImage(dir, bytes, db).succeeded());
    std::atomic<unsigned> wrong{0};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference and outlives the threads, which are joined below.
        readers.emplace_back([&, t] {
            std::vector<char> page(PAGE_SIZE);
            for (unsigned i = 0; i < READS; ++i) {
                // Spreads the reads over pages 2 to 64: thread 0 starts at page 2 and is back
                // there at i = 63, thread 1 starts at 2 + 200 % 63 = 13. Page 1 is left out since
                // it carries the header and no mark.
                const unsigned n = 2 + (t * READS + i) % (PAGES - 1);
                Incident incident;
                db.readPages(n, 1, page.data(), incident);
                // Mismatches are only counted here, in an atomic shared by the threads, and judged
                // once after the join.
                if (!incident.succeeded() || std::memcmp(page.data(), &bytes[(n - 1) * PAGE_SIZE], PAGE_SIZE) != 0)
                    ++wrong;
            }
        });
    }
    // Joining makes the count final, and a std::thread destroyed while still joinable would end
    // the program.
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0u);
}
