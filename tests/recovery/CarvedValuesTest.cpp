#include "common/CommonException.h"
#include "carve/Entity.h"
#include "carve/FieldValue.h"
#include "carve/Record.h"
#include "carve/RecordSkippedHead.h"

#include <gtest/gtest.h>

#include <sstream>

using quelt::common::CommonException;
using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;
using quelt::sqlite::RecordSkippedHead;

namespace {

std::shared_ptr<FieldValue> parseValue(std::string bytes, unsigned offset, long long type,
                                       Incident &incident, unsigned &valueBytes, bool &partial)
{
    return FieldValue::parse(&bytes[0], static_cast<unsigned>(bytes.size()), offset, 7, 2, "col",
                             type, true, partial, valueBytes, incident);
}

} // namespace

TEST(FieldValueTest, ParseTable)
{
    struct { std::string bytes; unsigned offset; long long type; long long integer; unsigned size; } cases[] = {
        {"ab", 2, 9, 1, 0},
        {"ab", 2, 8, 0, 0},
        {std::string("x\xff\xfe", 3), 1, 2, -2, 2},
        {"x\x05", 1, 1, 5, 1},
    };
    for (const auto &c : cases) {
        Incident incident(-9);
        unsigned valueBytes = 99;
        bool partial = true;
        auto value = parseValue(c.bytes, c.offset, c.type, incident, valueBytes, partial);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(incident.succeeded());
        EXPECT_EQ(value->getIntegerValue(), c.integer);
        EXPECT_EQ(value->getLocalSize(), c.size);
        EXPECT_EQ(valueBytes, c.size);
        EXPECT_EQ(value->getLocalOffset(), c.offset);
        EXPECT_EQ(value->getPageNumber(), 7u);
        EXPECT_EQ(value->getFieldIndex(), 2u);
        EXPECT_EQ(value->getFieldName(), "col");
        EXPECT_FALSE(partial);
    }
}

TEST(FieldValueTest, ParseFailuresAndPartialValues)
{
    Incident incident;
    unsigned valueBytes = 0;
    bool partial = false;
    EXPECT_EQ(parseValue("ab", 2, 1, incident, valueBytes, partial), nullptr);
    EXPECT_EQ(incident.getCode(), -2);
    EXPECT_EQ(parseValue("ab", 3, 0, incident, valueBytes, partial), nullptr);
    EXPECT_EQ(incident.getMessage(), "valueOffset[3] overflow to buffLength[2]!");
    EXPECT_EQ(parseValue("ab", 0, 10, incident, valueBytes, partial), nullptr);
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_EQ(incident.getMessage(), "Unknown FieldType[10]!");
    EXPECT_EQ(incident.getFilename(), "src/FieldValue");
    EXPECT_EQ(parseValue("ab", 0, -3, incident, valueBytes, partial), nullptr);

    auto text = parseValue("xhello", 1, 23, incident, valueBytes, partial);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getTextValue(), "hello");
    text = parseValue("xhel", 1, 23, incident, valueBytes, partial);
    EXPECT_TRUE(text->isPartial());
    EXPECT_EQ(text->getTextValue(), "hel");

    auto blob = parseValue(std::string("\x00\x01\x02", 3), 0, 18, incident, valueBytes, partial);
    unsigned size = 0;
    auto bytes = blob->getBlobValue(size);
    EXPECT_EQ(std::string(bytes.get(), size), std::string("\x00\x01\x02", 3));

    auto real = parseValue(std::string("\x3f\xf0\0\0\0\0\0\0", 8), 0, 7, incident, valueBytes, partial);
    EXPECT_EQ(real->getRealValue(), 1.0);
    EXPECT_EQ(real->getLocalSize(), 8u);
    auto null = parseValue("", 0, 0, incident, valueBytes, partial);
    EXPECT_TRUE(null->isNull());
}

TEST(FieldValueTest, TypedGettersThrowForAnotherClass)
{
    FieldValue text(1, 0, "t", 15, 0, 1, std::string("a"), false);
    try {
        text.getIntegerValue();
        FAIL();
    } catch (const CommonException &e) {
        EXPECT_EQ(e.getDebugInfo(), "FieldValue: fieldType[15] not INTEGER!");
        EXPECT_EQ(e.getFilename(), "src/FieldValue");
        EXPECT_EQ(e.getFunctionName(), "getIntegerValue");
    }
    EXPECT_THROW(text.getRealValue(), CommonException);
    unsigned size = 0;
    EXPECT_THROW(text.getBlobValue(size), CommonException);
    FieldValue null(1, 0, "n");
    EXPECT_THROW(null.getTextValue(), CommonException);
    EXPECT_TRUE(null.isNull());
}

TEST(RecordTest, FirstValueOfAnIndexOrNameIsKept)
{
    Record record;
    record.setPageNumber(3);
    record.add(std::make_shared<FieldValue>(3, 2, "text", 15, 0, 1, std::string("b"), false));
    record.add(std::make_shared<FieldValue>(3, 0, "ROWID", 1, 0, 1, 42LL));
    record.add(std::make_shared<FieldValue>(3, 2, "other", 15, 0, 1, std::string("c"), false));
    record.add(std::make_shared<FieldValue>(3, 1, "Text", 1, 0, 1, 5LL));

    EXPECT_EQ(record.getFieldValueNum(), 3u);
    EXPECT_EQ(record.getAllFieldIndexes(), (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(record.getAllFieldNames(), (std::vector<std::string>{"ROWID", "Text", "text"}));
    EXPECT_EQ(record.getFieldValueByFieldIndex(2)->getTextValue(), "b");
    EXPECT_EQ(record.getFieldValueByFieldName("rowid")->getIntegerValue(), 42);
    EXPECT_EQ(record.getFieldValueByFieldName("ROWID")->getIntegerValue(), 42);
    EXPECT_EQ(record.getFieldValueByFieldName("TEXT")->getTextValue(), "b");
    // The value refused under its index still answers to its own name.
    EXPECT_EQ(record.getFieldValueByFieldName("other")->getTextValue(), "c");
    EXPECT_EQ(record.getFieldValueByFieldIndex(5), nullptr);
    EXPECT_EQ(record.getFieldValueByFieldName("none"), nullptr);

    std::ostringstream out;
    record.add(std::make_shared<FieldValue>(3, 3, "r", 7, 0, 8, 2.5));
    record.add(std::make_shared<FieldValue>(3, 4, "b", 12, 0, 0, std::shared_ptr<char>(), false));
    record.add(std::make_shared<FieldValue>(3, 5, "n"));
    out << record;
    EXPECT_EQ(out.str(), "Page Number: 3\nROWID: 42\nText: 5\ntext: b\nr: 2.5\nb: NOT SUPPORTED!\nn: NULL\n");

    Record copy = record;
    record.clear();
    EXPECT_EQ(record.getFieldValueNum(), 0u);
    EXPECT_EQ(record.getPageNumber(), 0u);
    EXPECT_EQ(copy.getFieldValueNum(), 6u);
}

TEST(RecordTest, ReusedStorageLeavesTheCopiesAHandlerKept)
{
    // The carver refills one record at every offset; values, blobs and heads
    // that a copy still holds are not written over.
    std::string bytes = std::string("\x01\x02\x03", 3) + "text";
    Record record;
    auto fill = [&record, &bytes](unsigned at) {
        record.clear();
        record.reusableHead().read(&bytes[0], 3);
        unsigned size = 0;
        ASSERT_EQ(record.spareValue(1).read(&bytes[0], 7, at, 9, 1, "b", 16, false, size), Incident::SUCCEEDED);
        record.addSpare(1);
        ASSERT_EQ(record.spareValue(2).read(&bytes[0], 7, at + 2, 9, 2, "t", 17, false, size), Incident::SUCCEEDED);
        record.addSpare(2);
    };
    fill(0);
    Record kept = record;
    const FieldValue *reused = record.getFieldValueByFieldIndex(2).get();
    fill(3);
    unsigned blobSize = 0;
    std::shared_ptr<char> blob = kept.getFieldValueByFieldIndex(1)->getBlobValue(blobSize);
    EXPECT_EQ(std::string(blob.get(), blobSize), "\x01\x02");
    EXPECT_EQ(kept.getFieldValueByFieldIndex(2)->getTextValue(), "\x03t");
    EXPECT_EQ(kept.getRecordSkippedHead()->getFirstFieldType(), 3);
    EXPECT_EQ(record.getFieldValueByFieldIndex(2)->getTextValue(), "xt");
    EXPECT_NE(record.getFieldValueByFieldIndex(2).get(), reused);

    // Without a copy the same value objects come back.
    reused = record.getFieldValueByFieldIndex(2).get();
    fill(0);
    EXPECT_EQ(record.getFieldValueByFieldIndex(2).get(), reused);
    EXPECT_EQ(record.getFieldValueByFieldIndex(2)->getTextValue(), "\x03t");
}

TEST(RecordSkippedHeadTest, ReadsTheCellFieldsBackwards)
{
    struct { std::string bytes; unsigned flags; long long recordSize, rowId, headerSize, firstType; unsigned minimal; } cases[] = {
        // filler byte, then record size 7, rowid 42, header size 3, first type 0
        {std::string("\x05\x07\x2a\x03\x00", 5), 15, 7, 42, 3, 0, 1},
        // first type 129 in two bytes, header size 4
        {std::string("\x05\x04\x81\x01", 4), 8 | 4 | 2, 0, 5, 4, 129, 0},
        // a last byte with its high bit set cannot end a varint
        {std::string("\x05\x81", 2), 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::string page = c.bytes + "rest";
        auto head = RecordSkippedHead::parse(&page[0], static_cast<unsigned>(c.bytes.size()));
        EXPECT_TRUE(head->isValid(c.flags));
        EXPECT_EQ(head->isValid(15), c.flags == 15);
        EXPECT_EQ(head->getRecordSize(), c.recordSize);
        EXPECT_EQ(head->getRowId(), c.rowId);
        EXPECT_EQ(head->getHeaderSize(), c.headerSize);
        EXPECT_EQ(head->getFirstFieldType(), c.firstType);
        EXPECT_EQ(head->getMinimalOffset(), c.minimal);
    }
    std::string page = "\x05\x07\x2a\x03\x00rest";
    auto head = RecordSkippedHead::parse(&page[0], 5);
    EXPECT_EQ(head->getRecordSizeOffset(), 1u);
    EXPECT_EQ(head->getRowIdOffset(), 2u);
    EXPECT_EQ(head->getFirstFieldTypeOffset(), 4u);
    EXPECT_EQ(head->getFirstFieldTypeBytes(), 1);
    std::ostringstream out;
    out << *RecordSkippedHead::parse(&page[0], 2);
    EXPECT_EQ(out.str(), "Minimal Offset: 0\nHeaderSize: 5\nHeaderSize Offset: 0\nHeaderSize Bytes: 1\n"
                         "FirstFieldType: 7\nFirstFieldType Offset: 1\nFirstFieldType Bytes: 1\n");
    EXPECT_EQ(RecordSkippedHead::parse(&page[0], 0)->isValid(8), false);
}

TEST(EntityTest, FlagsAndCopies)
{
    Entity entity(Entity::OBTAIN_WAY_SEEKED);
    entity.setNullValue(4);
    EXPECT_TRUE(entity.isValid(4));
    EXPECT_TRUE(entity.isNull(4));
    EXPECT_FALSE(entity.isValidAndNotNull(4));
    EXPECT_FALSE(entity.isValid(6));
    entity.setDeletedStatus(Entity::DELETED_STATUS_DELETED);
    entity.addAuxiliary("k", "v");
    entity.addAuxiliary("k", "w");
    bool found = false;
    EXPECT_EQ(entity.getAuxiliary("k", found), "v");
    EXPECT_TRUE(found);

    Entity copy(entity);
    EXPECT_EQ(copy.getDeletedStatus(), Entity::DELETED_STATUS_DELETED);
    EXPECT_EQ(copy.getValidFlags(), 4u);
    EXPECT_TRUE(copy.getAuxiliaries().empty());
    Entity other(Entity::OBTAIN_WAY_QUERIED);
    other.addAuxiliary("mine", "1");
    other = entity;
    EXPECT_EQ(other.getObtainWay(), Entity::OBTAIN_WAY_SEEKED);
    EXPECT_EQ(other.getAuxiliaries().size(), 1u);
    other.reset();
    EXPECT_EQ(other.getValidFlags(), 0u);
    EXPECT_EQ(other.getDeletedStatus(), Entity::DELETED_STATUS_UNKNOWN);
}
