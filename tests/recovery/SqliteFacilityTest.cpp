#include "carve/SqliteFacility.h"

#include <gtest/gtest.h>

#include <cstring>

using quelt::common::Incident;
using quelt::sqlite::SqliteFacility;

TEST(SqliteFacilityTest, VarintTable)
{
    struct { std::string bytes; long long value; unsigned consumed; } cases[] = {
        {std::string("\x00", 1), 0, 1},
        {"\x7f", 127, 1},
        {std::string("\x81\x00", 2), 128, 2},
        {"\xff\xff\xff\xff\xff\xff\xff\xff\xff", -1, 9},
        {"\x81\x81\x81\x81\x81\x81\x81\x81\x01", 145249953336295681LL, 9},
    };
    for (const auto &c : cases) {
        unsigned consumed = 0;
        Incident incident(-5);
        EXPECT_EQ(SqliteFacility::parseVarint(c.bytes.data(), c.bytes.size(), consumed, incident), c.value);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_TRUE(incident.succeeded());

        char buffer[9];
        unsigned length = 0;
        SqliteFacility::serializeVarint(c.value, buffer, length);
        EXPECT_EQ(std::string(buffer, length), c.bytes);
    }
    unsigned consumed = 0;
    Incident incident;
    SqliteFacility::parseVarint("\x81", 1, consumed, incident);
    EXPECT_EQ(incident.getCode(), -2);
    EXPECT_EQ(incident.getMessage(), "parse varint overflow!");
    SqliteFacility::parseVarint("\x05", 0, consumed, incident);
    EXPECT_EQ(incident.getCode(), -2);
}

TEST(SqliteFacilityTest, ParseVarintsStopsAtTheEndOrAtACutVarint)
{
    unsigned consumed = 0;
    Incident incident;
    auto values = SqliteFacility::parseVarints("\x01\x81\x02\x03", 4, 5, consumed, incident);
    EXPECT_EQ(values, (std::vector<long long>{1, 130, 3}));
    EXPECT_EQ(consumed, 4u);
    EXPECT_TRUE(incident.succeeded());

    values = SqliteFacility::parseVarints("\x01\x81", 2, 5, consumed, incident);
    EXPECT_EQ(values, (std::vector<long long>{1}));
    EXPECT_EQ(incident.getCode(), -2);
}

TEST(SqliteFacilityTest, SerialTypeClasses)
{
    for (long long t = -2; t < 20; ++t) {
        bool integer = (t >= 1 && t <= 6) || t == 8 || t == 9;
        EXPECT_EQ(SqliteFacility::isFieldTypeInteger(t), integer) << t;
        EXPECT_EQ(SqliteFacility::isFieldTypeReal(t), t == 7) << t;
        EXPECT_EQ(SqliteFacility::isFieldTypeText(t), t >= 13 && t % 2 == 1) << t;
        EXPECT_EQ(SqliteFacility::isFieldTypeBlob(t), t >= 12 && t % 2 == 0) << t;
    }
}

TEST(SqliteFacilityTest, IntegerValues)
{
    struct { long long type; const char *bytes; long long value; unsigned valueBytes; } cases[] = {
        {0, "", 0, 0}, {8, "", 0, 0}, {9, "", 1, 0},
        {1, "\xff", -1, 1}, {1, "\x7f", 127, 1},
        {2, "\x80\x00", -32768, 2},
        {3, "\x01\x00\x00", 65536, 3},
        {4, "\xff\xff\xff\xfe", -2, 4},
        {5, "\x00\x01\x00\x00\x00\x00", 4294967296LL, 6},
        {6, "\x7f\xff\xff\xff\xff\xff\xff\xff", 9223372036854775807LL, 8},
        {6, "\x80\x00\x00\x00\x00\x00\x00\x00", -9223372036854775807LL - 1, 8},
    };
    for (const auto &c : cases) {
        std::string bytes = std::string(c.bytes, c.valueBytes) + "rest";
        unsigned valueBytes = 99;
        Incident incident;
        EXPECT_EQ(SqliteFacility::parseIntegerValue(&bytes[0], c.valueBytes, c.type, valueBytes, incident),
                  c.value) << c.type;
        EXPECT_EQ(valueBytes, c.valueBytes);
        EXPECT_TRUE(incident.succeeded());
    }
    char bytes[8] = {};
    unsigned valueBytes = 0;
    Incident incident;
    SqliteFacility::parseIntegerValue(bytes, 5, 5, valueBytes, incident);
    EXPECT_EQ(incident.getCode(), -2);
    EXPECT_EQ(incident.getMessage(), "INTEGER required valueBytes[6] overflow to buffLength[5]!");
    SqliteFacility::parseIntegerValue(bytes, 8, 7, valueBytes, incident);
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_EQ(incident.getMessage(), "FieldType[7] not INTEGER!");
}

TEST(SqliteFacilityTest, RealValues)
{
    char bytes[8] = {0x40, 0x09, 0x21, static_cast<char>(0xFB), 0x54, 0x44, 0x2D, 0x18};
    unsigned valueBytes = 0;
    Incident incident;
    EXPECT_DOUBLE_EQ(SqliteFacility::parseRealValue(bytes, 8, valueBytes, incident), 3.141592653589793);
    EXPECT_EQ(valueBytes, 8u);
    SqliteFacility::parseRealValue(bytes, 7, valueBytes, incident);
    EXPECT_EQ(incident.getCode(), -2);
    EXPECT_EQ(incident.getMessage(), "REAL required valueBytes[8] overflow to buffLength[7]!");
}

TEST(SqliteFacilityTest, TextAndBlobValues)
{
    char bytes[] = "abcdef";
    bool partial = true;
    unsigned valueBytes = 0;
    Incident incident;
    EXPECT_EQ(SqliteFacility::parseTextValue(bytes, 6, 23, false, partial, valueBytes, incident), "abcde");
    EXPECT_FALSE(partial);
    EXPECT_EQ(valueBytes, 5u);

    EXPECT_EQ(SqliteFacility::parseTextValue(bytes, 3, 23, true, partial, valueBytes, incident), "abc");
    EXPECT_TRUE(partial);
    EXPECT_EQ(valueBytes, 3u);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(SqliteFacility::parseTextValue(bytes, 3, 23, false, partial, valueBytes, incident), "");
    EXPECT_EQ(incident.getCode(), -2);
    EXPECT_EQ(incident.getMessage(), "TEXT required wholeValueBytes[5] overflow to buffLength[3]!");
    SqliteFacility::parseTextValue(bytes, 3, 12, false, partial, valueBytes, incident);
    EXPECT_EQ(incident.getMessage(), "FieldType[12] not TEXT!");

    auto blob = SqliteFacility::parseBlobValue(bytes, 6, 16, false, partial, valueBytes, incident);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(blob.get(), valueBytes), "ab");
    blob = SqliteFacility::parseBlobValue(bytes, 1, 16, true, partial, valueBytes, incident);
    EXPECT_TRUE(partial);
    EXPECT_EQ(std::string(blob.get(), valueBytes), "a");
    SqliteFacility::parseBlobValue(bytes, 1, 16, false, partial, valueBytes, incident);
    EXPECT_EQ(incident.getMessage(), "BLOB required wholeValueBytes[2] overflow to buffLength[1]!");
    SqliteFacility::parseBlobValue(bytes, 1, 13, false, partial, valueBytes, incident);
    EXPECT_EQ(incident.getMessage(), "FieldType[13] not BLOB!");
}

TEST(SqliteFacilityTest, UnsignedIntegerValues)
{
    char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
    EXPECT_EQ(SqliteFacility::parseUnsignedIntegerValue(bytes, 0), 0u);
    EXPECT_EQ(SqliteFacility::parseUnsignedIntegerValue(bytes, 1), 1u);
    EXPECT_EQ(SqliteFacility::parseUnsignedIntegerValue(bytes, 2), 0x0102u);
    EXPECT_EQ(SqliteFacility::parseUnsignedIntegerValue(bytes, 9), 0x0203040506070809u);
}

TEST(SqliteFacilityTest, CellOffsetArray)
{
    std::string page(512, '\0');
    page[0] = 0x0D;
    page[5] = 0x01; // content start 256
    Incident incident(-3);
    EXPECT_TRUE(SqliteFacility::parseCellOffsetArrayInBtreeTablePage(page.data(), 512, incident).empty());
    EXPECT_TRUE(incident.succeeded());

    page[4] = 2;
    page[8] = 0x01; page[9] = 0x10;   // 272
    page[10] = 0x01; page[11] = 0x00; // 256
    EXPECT_EQ(SqliteFacility::parseCellOffsetArrayInBtreeTablePage(page.data(), 512, incident),
              (std::vector<unsigned>{272, 256}));

    struct { size_t at; char value; const char *message; } cases[] = {
        {0, 0x05, "PageFlag[00000005] not BtreeTablePage flag '0x0d'!"},
        {3, 0x01, "cells[258] too big!"},
        {5, 0x00, "contentOffset[0] invalid!"},
        {8, 0x00, "offset[16] not in[256, 512)!"},
    };
    for (const auto &c : cases) {
        std::string broken = page;
        broken[c.at] = c.value;
        auto offsets = SqliteFacility::parseCellOffsetArrayInBtreeTablePage(broken.data(), 512, incident);
        EXPECT_TRUE(offsets.empty());
        EXPECT_EQ(incident.getCode(), -1);
        EXPECT_EQ(incident.getMessage(), c.message);
    }
}
