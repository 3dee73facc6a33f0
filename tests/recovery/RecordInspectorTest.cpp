#include "carve/Database.h"
#include "carve/FieldTypeInspector.h"
#include "carve/RecordInspector.h"
#include "carve/SqliteFacility.h"
#include "SqliteFixture.h"
#include "schema/Table.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using quelt::common::Incident;
using quelt::sqlite::Database;
using quelt::sqlite::FieldTypeInspector;
using quelt::sqlite::Record;
using quelt::sqlite::RecordInspector;
using quelt::sqlite::RecordSkippedHead;
using quelt::sqlite::SqliteFacility;
using quelt::sqlite::schema::Field;
using quelt::sqlite::schema::Table;
using testsupport::TempDir;

namespace {

std::string varint(long long value)
{
    char buffer[9];
    unsigned length = 0;
    SqliteFacility::serializeVarint(value, buffer, length);
    return std::string(buffer, length);
}

std::unique_ptr<Table> parseTable(const std::string &sql)
{
    Incident incident;
    std::unique_ptr<Table> table(Table::parse(sql, incident));
    EXPECT_TRUE(table) << incident.getMessage();
    return table;
}

// An opened database over an image of zero pages whose bytes the test
// patches before opening.
struct Image {
    TempDir dir;
    std::string bytes;
    Database database;

    Image(unsigned pages, unsigned pageSize) : bytes(testsupport::sqliteImage(pages, pageSize)) {}
    void open()
    {
        testsupport::writeFile(dir.file("image.db"), bytes);
        Incident incident;
        database.open(dir.file("image.db"), incident);
        ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
        database.getData(incident);
    }
    char *page(unsigned number) { return database.getData(dummy).get() + (number - 1) * database.getPageSize(); }
    Incident dummy;
};

} // namespace

TEST(FieldTypeInspectorTest, AcceptanceTable)
{
    struct Case {
        Field::TypeAffinity affinity;
        bool nullable;
        unsigned domain;
        std::vector<long long> accepted, rejected;
    };
    const unsigned all = FieldTypeInspector::INTEGER_VALUEDOMAIN_NOLIMITS;
    const Case cases[] = {
        {Field::INTEGER, false, all, {1, 2, 3, 4, 5, 6, 8, 9}, {0, 7, 10, 11, 12, 13, -1}},
        {Field::INTEGER, true, FieldTypeInspector::INTEGER_VALUEDOMAIN_ZERO_OR_ONE, {0, 8, 9}, {1, 2, 6}},
        {Field::TEXT, true, all, {0, 13, 15, 2147483647}, {12, 7, 1, 11}},
        {Field::BLOB, false, all, {12, 14}, {0, 13, 7}},
        {Field::REAL, false, all, {1, 6, 7, 8, 9}, {0, 10, 12, 13}},
        {Field::NUMERIC, false, 0, {1, 6, 7, 8, 9}, {0, 10, 12, 13}},
    };
    for (const Case &c : cases) {
        FieldTypeInspector inspector(c.affinity);
        if (c.nullable)
            inspector.setNullable();
        inspector.setIntegerFieldValueDomain(c.domain);
        for (long long t : c.accepted)
            EXPECT_TRUE(inspector.inspect(t)) << int(c.affinity) << " " << t;
        for (long long t : c.rejected)
            EXPECT_FALSE(inspector.inspect(t)) << int(c.affinity) << " " << t;
    }
    FieldTypeInspector alias(Field::INTEGER);
    alias.setNullable();
    alias.setFieldTypeMin(0);
    alias.setFieldTypeMax(0);
    EXPECT_TRUE(alias.isIntegerPrimaryKey());
    EXPECT_TRUE(alias.inspect(0));
    EXPECT_FALSE(alias.inspect(1));
    std::ostringstream out;
    out << alias << "|" << FieldTypeInspector(Field::TEXT);
    EXPECT_EQ(out.str(), "SQLITE_INTEGER\tNULLABLE\tMIN[0]\tMAX[0]\tintegerFieldValueDomain[37e]|"
                         "SQLITE_TEXT\tFlag: NONE\tintegerFieldValueDomain[37e]");
}

TEST(RecordInspectorTest, DeduceFindsTheRowidAlias)
{
    Image image(2, 1024);
    image.open();
    struct { const char *sql; int alias; } cases[] = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, b TEXT NOT NULL)", 0},
        {"CREATE TABLE t (a TEXT, id INTEGER PRIMARY KEY)", 1},
        {"CREATE TABLE t (a INTEGER PRIMARY KEY, b INTEGER PRIMARY KEY)", -1},
        {"CREATE TABLE t (a TEXT PRIMARY KEY, b INTEGER)", -1},
    };
    for (const auto &c : cases) {
        auto table = parseTable(c.sql);
        std::unique_ptr<RecordInspector> inspector(RecordInspector::deduce(&image.database, table.get(), false));
        EXPECT_EQ(inspector->getIntegerPrimaryKeyFieldIndex(), c.alias) << c.sql;
    }
    auto table = parseTable(cases[0].sql);
    std::unique_ptr<RecordInspector> inspector(RecordInspector::deduce(&image.database, table.get(), false));
    std::ostringstream out;
    out << *inspector;
    EXPECT_EQ(out.str(), "Page Length: 1024\n0: SQLITE_INTEGER\tNULLABLE\tMIN[0]\tMAX[0]\tintegerFieldValueDomain[37e]\n"
                         "1: SQLITE_TEXT\tFlag: NONE\tintegerFieldValueDomain[37e]\n");
    EXPECT_EQ(inspector->getMinLocal(), 103u);
    EXPECT_EQ(inspector->getMaxLocal(), 989u);

    Incident incident;
    EXPECT_TRUE(inspector->setIntegerFieldValueDomain("id", FieldTypeInspector::INTEGER_VALUEDOMAIN_ONE, incident));
    EXPECT_FALSE(inspector->setFieldTypeMax("nosuch", 3, incident));
    EXPECT_EQ(incident.getMessage(), "Field[nosuch] in Table[t] not found!");
    RecordInspector bare(&image.database, table.get(), false);
    EXPECT_FALSE(bare.setFieldTypeMin("b", 3, incident));
    EXPECT_EQ(incident.getMessage(), "fieldIndex[1] overflow to Fields[0]!");
}

TEST(RecordInspectorTest, InspectReadsTheSerialTypesOfColumnsTwoToN)
{
    Image image(2, 512);
    image.bytes[20] = 12; // usable 500
    image.open();
    auto table = parseTable("CREATE TABLE t (a INTEGER, b TEXT NOT NULL, c INTEGER)");
    std::unique_ptr<RecordInspector> inspector(RecordInspector::deduce(&image.database, table.get(), false));
    std::string page(512, '\0');
    page.replace(100, 3, "\x81\x0d\x01", 3); // text of 57 bytes, one-byte integer
    page.replace(200, 2, "\x0c\x01", 2);     // a blob is no text
    page.replace(498, 2, "\x0f\x81", 2);     // the second varint is cut by the usable end
    std::vector<long long> types;
    unsigned bytes = 0;
    Incident incident;
    EXPECT_TRUE(inspector->inspect(&page[0], 100, types, bytes, incident));
    EXPECT_EQ(types, (std::vector<long long>{141, 1}));
    EXPECT_EQ(bytes, 3u);
    EXPECT_FALSE(inspector->inspect(&page[0], 200, types, bytes, incident));
    EXPECT_TRUE(incident.succeeded());
    EXPECT_FALSE(inspector->inspect(&page[0], 498, types, bytes, incident));
    EXPECT_EQ(incident.getCode(), -2);
    EXPECT_EQ(incident.getMessage(), "");
    EXPECT_FALSE(inspector->inspect(&page[0], 500, types, bytes, incident));
    EXPECT_EQ(incident.getMessage(), "Page offset[500] overflow to pageLength[500]!");
    ASSERT_TRUE(inspector->setIntegerFieldValueDomain("c", FieldTypeInspector::INTEGER_VALUEDOMAIN_ZERO_OR_ONE,
                                                      incident));
    EXPECT_FALSE(inspector->inspect(&page[0], 100, types, bytes, incident));
    EXPECT_TRUE(incident.succeeded());

    auto single = parseTable("CREATE TABLE s (a TEXT)");
    std::unique_ptr<RecordInspector> one(RecordInspector::deduce(&image.database, single.get(), false));
    EXPECT_FALSE(one->inspect(&page[0], 100, types, bytes, incident));
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_EQ(incident.getMessage(), "FieldNum[1] < 2, cannot inspect!");
}

TEST(RecordInspectorTest, FirstColumnIsSettledFromTheHead)
{
    Image image(2, 512);
    image.open();
    std::string page(512, '\0');
    // record size 4, rowid 42, header size 3, first type 0, second type 1 at 104; value 0x05
    page.replace(100, 6, "\x04\x2a\x03\x00\x01\x05", 6);
    auto table = parseTable("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    std::unique_ptr<RecordInspector> inspector(RecordInspector::deduce(&image.database, table.get(), false));
    auto record = std::make_shared<Record>();
    std::vector<long long> types{1};
    unsigned valueBytes = 0;
    Incident incident;
    inspector->inspectFieldValues(2, &page[0], types, 104, 1, record, valueBytes, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.getMessage();
    EXPECT_EQ(record->getPageNumber(), 2u);
    EXPECT_TRUE(record->getFieldValueByFieldName("ID")->isNull());
    EXPECT_EQ(record->getRecordSkippedHead()->getRowId(), 42);
    EXPECT_EQ(record->getFieldValueByFieldIndex(1)->getIntegerValue(), 5);
    EXPECT_EQ(record->getFieldValueByFieldIndex(1)->getLocalOffset(), 0u);
    EXPECT_EQ(valueBytes, 1u);

    // A REAL first column with fewer than 8 bytes left: type settled, no value.
    auto real = parseTable("CREATE TABLE r (x REAL, n INTEGER)");
    std::unique_ptr<RecordInspector> realInspector(RecordInspector::deduce(&image.database, real.get(), false));
    unsigned typeBytes = 0, firstBytes = 0;
    long long firstType = -1;
    std::shared_ptr<quelt::sqlite::FieldValue> first;
    EXPECT_EQ(realInspector->speculateFirstFieldTypeAndValue(2, &page[0], nullptr, 506, typeBytes, firstType,
                                                             firstBytes, first, incident),
              3u);
    EXPECT_EQ(firstType, 7);
    EXPECT_EQ(realInspector->speculateFirstFieldTypeAndValue(2, &page[0], nullptr, 504, typeBytes, firstType,
                                                             firstBytes, first, incident),
              15u);
    EXPECT_EQ(realInspector->speculateFirstFieldTypeAndValue(2, &page[0], nullptr, 512, typeBytes, firstType,
                                                             firstBytes, first, incident),
              0u);
    EXPECT_EQ(incident.getMessage(), "dataOffset[512] overflow to pageLength[512]!");

    types = {2147483647};
    auto text = parseTable("CREATE TABLE x (a TEXT, b TEXT)");
    std::unique_ptr<RecordInspector> textInspector(RecordInspector::deduce(&image.database, text.get(), false));
    textInspector->inspectFieldValues(2, &page[0], types, 104, 1, record, valueBytes, incident);
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_EQ(incident.getMessage(), "fieldType[2147483647] too long!");
    EXPECT_EQ(incident.getFunctionName(), "inspectFieldValues");
}

TEST(RecordInspectorTest, OverflowPointerCandidates)
{
    Image image(1, 4096);
    image.open();
    auto table = parseTable("CREATE TABLE t (a INTEGER, b TEXT)");
    RecordInspector inspector(&image.database, table.get(), true);
    EXPECT_EQ(inspector.overflowPointerCandidates(4092), (std::vector<long long>{4092}));
    EXPECT_EQ(inspector.overflowPointerCandidates(4089), (std::vector<long long>{4092}));
    EXPECT_EQ(inspector.overflowPointerCandidates(4088),
              (std::vector<long long>{4088, 4089, 4090, 4087, 4091, 4086, 4085}));
}

namespace {

// Page 2 of a 512-byte image holds one overflowing cell of the table
// (id INTEGER PRIMARY KEY, body TEXT, tail INTEGER) whose text claims
// textBytes bytes; its overflow page number names page 3, and page 3 names
// itself. Returns the offset of the second serial type.
unsigned overflowingCell(Image &image, long long textBytes)
{
    std::string header = varint(3 + varint(textBytes * 2 + 13).size()) + std::string(1, '\0')
        + varint(textBytes * 2 + 13) + "\x01";
    long long payload = static_cast<long long>(header.size()) + textBytes + 1;
    long long local = 39 + (payload - 39) % 508; // the SQLite rule for 512-byte pages
    if (local > 477)
        local = 39;
    std::string cell = varint(payload) + "\x07" + header;
    cell += std::string(static_cast<size_t>(local) - header.size(), 'x');
    cell += std::string("\0\0\0\x03", 4);
    size_t start = 2 * 512 - cell.size();
    image.bytes.replace(start, cell.size(), cell);
    image.bytes.replace(2 * 512, 4, std::string("\0\0\0\x03", 4));
    return static_cast<unsigned>(start + varint(payload).size() + 1 + 1 + 1 - 512);
}

const char *const OVERFLOW_TABLE = "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT, tail INTEGER)";

// Inspects page 2 of an opened image at offset and rebuilds the record found
// there with overflow seeking on; valuesStart receives where its values begin.
std::shared_ptr<Record> rebuild(Image &image, unsigned offset, unsigned &valuesStart, Incident &incident)
{
    auto table = parseTable(OVERFLOW_TABLE);
    std::unique_ptr<RecordInspector> inspector(RecordInspector::deduce(&image.database, table.get(), true));
    std::vector<long long> types;
    unsigned typeBytes = 0, valueBytes = 0;
    EXPECT_TRUE(inspector->inspect(image.page(2), offset, types, typeBytes, incident));
    auto record = std::make_shared<Record>();
    inspector->inspectFieldValues(2, image.page(2), types, offset, typeBytes, record, valueBytes, incident);
    valuesStart = offset + typeBytes;
    return record;
}

std::shared_ptr<Record> rebuild(Image &image, unsigned offset, unsigned &valuesStart)
{
    Incident incident;
    auto record = rebuild(image, offset, valuesStart, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.getMessage();
    return record;
}

std::shared_ptr<Record> carveOverflowingCell(long long textBytes, unsigned &valuesStart)
{
    Image image(3, 512);
    unsigned offset = overflowingCell(image, textBytes);
    image.open();
    return rebuild(image, offset, valuesStart);
}

} // namespace

TEST(RecordInspectorTest, AChainNamingItselfEndsWithTheOverflowSize)
{
    unsigned valuesStart = 0;
    auto body = carveOverflowingCell(3000, valuesStart)->getFieldValueByFieldIndex(1);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getTextValue().size(), 3000u);
    EXPECT_FALSE(body->isPartial());
    EXPECT_EQ(body->getTextValue().substr(0, 3), "xxx");
}

TEST(RecordInspectorTest, PayloadsAboveTheReassemblyCapAreReadFromThePage)
{
    for (long long textBytes : {9LL * 1024 * 1024, 1000000000LL}) {
        unsigned valuesStart = 0;
        auto record = carveOverflowingCell(textBytes, valuesStart);
        auto body = record->getFieldValueByFieldIndex(1);
        ASSERT_TRUE(body);
        EXPECT_TRUE(body->isPartial());
        EXPECT_EQ(valuesStart + body->getLocalOffset() + body->getTextValue().size(), 512u);
        EXPECT_EQ(record->getFieldValueNum(), 2u);
    }
}

TEST(RecordInspectorTest, AHeadWhosePayloadSizeDisagreesIsNoCell)
{
    // A cell of 476 payload bytes whose stored payload size is given, and
    // whose text holds page number 3 where an overflow pointer would be after
    // 39 local bytes. Only the true size makes a cell: the values are read
    // from the page, never along a chain that a wrong size suggests.
    for (long long storedSize : {476LL, 478LL, 480LL}) {
        Image image(3, 512);
        std::string text(470, 'x');
        text.replace(34, 4, std::string("\0\0\0\x03", 4));
        std::string cell = varint(storedSize) + "\x07" + "\x05" + std::string(1, '\0') + varint(470 * 2 + 13)
            + "\x01" + text + "\x09";
        image.bytes.replace(2 * 512 - cell.size(), cell.size(), cell);
        image.bytes.replace(2 * 512 + 4, 508, std::string(508, 'Z'));
        image.open();
        unsigned valuesStart = 0;
        Incident incident;
        auto record = rebuild(image, static_cast<unsigned>(512 - cell.size() + 2 + 1 + 1 + 1), valuesStart, incident);
        ASSERT_EQ(incident.succeeded(), storedSize == 476) << storedSize;
        if (storedSize == 476) {
            EXPECT_EQ(record->getFieldValueByFieldIndex(1)->getTextValue(), text);
            EXPECT_EQ(record->getFieldValueByFieldIndex(2)->getIntegerValue(), 9);
            EXPECT_EQ(record->getRecordSkippedHead()->getRowId(), 7);
        }
    }
}

TEST(RecordInspectorTest, OfTwoEquallyLongChainsTheFirstCandidateWins)
{
    // A 478-byte payload on 512-byte pages keeps 39 bytes locally; at the
    // estimated pointer the text holds 00 00 00 03 03, so the positions
    // d = 0 and d = 1 name pages 3 and 771, each a chain of one page.
    Image image(772, 512);
    std::string text(472, 'x');
    text.replace(34, 5, std::string("\0\0\0\x03\x03", 5));
    std::string cell = varint(478) + "\x07" + "\x05" + std::string(1, '\0') + varint(472 * 2 + 13) + "\x01" + text
        + "\x09";
    image.bytes.replace(2 * 512 - cell.size(), cell.size(), cell);
    image.bytes.replace(2 * 512 + 4, 508, std::string(508, 'A'));
    image.bytes.replace(770 * 512 + 4, 508, std::string(508, 'B'));
    image.open();
    unsigned valuesStart = 0;
    auto record = rebuild(image, static_cast<unsigned>(512 - cell.size() + 2 + 1 + 1 + 1), valuesStart);
    EXPECT_EQ(record->getFieldValueByFieldIndex(1)->getTextValue(), std::string(34, 'x') + std::string(438, 'A'));
    EXPECT_EQ(record->getFieldValueByFieldIndex(2)->getIntegerValue(), 'A');
}
