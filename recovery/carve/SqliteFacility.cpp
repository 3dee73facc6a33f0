#include "carve/SqliteFacility.h"

#include "carve/BtreePage.h"
#include "common/CommonFacility.h"

#include <cstring>
#include <new>

namespace quelt {
namespace sqlite {

using common::CommonFacility;
using common::Incident;

namespace {

const char *const SOURCE = "src/SqliteFacility";

// Bytes of the value of a TEXT or BLOB serial type; the halved difference is
// taken modulo 2^32 as the record format's lengths are.
unsigned lengthOfVariable(long long serialType, long long base)
{
    return static_cast<unsigned>((serialType - base) / 2);
}

} // namespace

uint16_t SqliteFacility::readBe16(const char *data)
{
    uint16_t value;
    std::memcpy(&value, data, sizeof value);
    return CommonFacility::be16ToH(value);
}

uint32_t SqliteFacility::readBe32(const char *data)
{
    uint32_t value;
    std::memcpy(&value, data, sizeof value);
    return CommonFacility::be32ToH(value);
}

long long SqliteFacility::parseVarint(const char *data, unsigned length, unsigned &consumed,
                                      Incident &incident)
{
    long long value = 0;
    if (!decodeVarint(reinterpret_cast<const unsigned char *>(data), length, value, consumed)) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "parse varint overflow!", SOURCE, "parseVarint", __LINE__);
        return 0;
    }
    incident.reset();
    return value;
}

std::vector<long long> SqliteFacility::parseVarints(const char *data, unsigned length,
                                                    unsigned count, unsigned &consumed,
                                                    Incident &incident)
{
    std::vector<long long> values;
    consumed = 0;
    incident.reset();
    while (values.size() < count && consumed < length) {
        unsigned bytes = 0;
        long long value = parseVarint(data + consumed, length - consumed, bytes, incident);
        if (!incident.succeeded())
            break;
        values.push_back(value);
        consumed += bytes;
    }
    return values;
}

void SqliteFacility::serializeVarint(long long value, char *buffer, unsigned &length)
{
    unsigned long long v = static_cast<unsigned long long>(value);
    if (v >> 56) {
        buffer[8] = static_cast<char>(v & 0xFF);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            buffer[i] = static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        length = 9;
        return;
    }
    char groups[8];
    unsigned n = 0;
    do {
        groups[n++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    for (unsigned i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
    length = n;
}

long long SqliteFacility::parseIntegerValue(char *data, unsigned length, long long serialType,
                                            unsigned &valueBytes, Incident &incident)
{
    static const unsigned BYTES[] = {0, 1, 2, 3, 4, 6, 8};
    if (serialType == 0 || serialType == 8 || serialType == 9) {
        valueBytes = 0;
        incident.reset();
        return serialType == 9 ? 1 : 0;
    }
    if (serialType < 1 || serialType > 6) {
        incident.set(Incident::FAIL_GENERAL, "FieldType[" + std::to_string(serialType) + "] not INTEGER!", SOURCE,
                     "parseIntegerValue", __LINE__);
        return 0;
    }
    unsigned needed = BYTES[serialType];
    if (needed > length) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "INTEGER required valueBytes[" + std::to_string(needed)
                             + "] overflow to buffLength[" + std::to_string(length) + "]!",
                     SOURCE, "parseIntegerValue", __LINE__);
        return 0;
    }
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
    // Start from the sign of the first byte, then shift the bytes in.
    unsigned long long value = (bytes[0] & 0x80) ? ~0ULL : 0ULL;
    for (unsigned i = 0; i < needed; ++i)
        value = (value << 8) | bytes[i];
    valueBytes = needed;
    incident.reset();
    return static_cast<long long>(value);
}

double SqliteFacility::parseRealValue(char *data, unsigned length, unsigned &valueBytes,
                                      Incident &incident)
{
    if (length < 8) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "REAL required valueBytes[8] overflow to buffLength[" + std::to_string(length)
                             + "]!",
                     SOURCE, "parseRealValue", __LINE__);
        return 0.0;
    }
    uint8_t bytes[8];
    std::memcpy(bytes, data, 8);
    if (!CommonFacility::isBigEndian())
        CommonFacility::reverse(bytes, 8);
    double value;
    std::memcpy(&value, bytes, 8);
    valueBytes = 8;
    incident.reset();
    return value;
}

std::string SqliteFacility::parseTextValue(char *data, unsigned length, long long serialType,
                                           bool allowPartial, bool &partial, unsigned &valueBytes,
                                           Incident &incident)
{
    if (!isFieldTypeText(serialType)) {
        incident.set(Incident::FAIL_GENERAL, "FieldType[" + std::to_string(serialType) + "] not TEXT!", SOURCE,
                     "parseTextValue", __LINE__);
        return std::string();
    }
    unsigned n = lengthOfVariable(serialType, 13);
    if (n > length) {
        if (!allowPartial) {
            incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "TEXT required wholeValueBytes[" + std::to_string(n)
                                 + "] overflow to buffLength[" + std::to_string(length) + "]!",
                         SOURCE, "parseTextValue", __LINE__);
            return std::string();
        }
        partial = true;
        valueBytes = length;
    } else {
        partial = false;
        valueBytes = n;
    }
    incident.reset();
    return std::string(data, valueBytes);
}

std::shared_ptr<char> SqliteFacility::parseBlobValue(char *data, unsigned length,
                                                     long long serialType, bool allowPartial,
                                                     bool &partial, unsigned &valueBytes,
                                                     Incident &incident)
{
    if (!isFieldTypeBlob(serialType)) {
        incident.set(Incident::FAIL_GENERAL, "FieldType[" + std::to_string(serialType) + "] not BLOB!", SOURCE,
                     "parseBlobValue", __LINE__);
        return nullptr;
    }
    unsigned n = lengthOfVariable(serialType, 12);
    bool cut = n > length;
    if (cut && !allowPartial) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "BLOB required wholeValueBytes[" + std::to_string(n)
                             + "] overflow to buffLength[" + std::to_string(length) + "]!",
                     SOURCE, "parseBlobValue", __LINE__);
        return nullptr;
    }
    unsigned bytes = cut ? length : n;
    std::shared_ptr<char> blob(new char[bytes == 0 ? 1 : bytes], std::default_delete<char[]>());
    std::memcpy(blob.get(), data, bytes);
    partial = cut;
    valueBytes = bytes;
    incident.reset();
    return blob;
}

unsigned long long SqliteFacility::parseUnsignedIntegerValue(char *data, unsigned length)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
    unsigned long long value = 0;
    for (unsigned i = 0; i < length; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::vector<unsigned> SqliteFacility::parseCellOffsetArrayInBtreeTablePage(const char *page,
                                                                           unsigned pageSize,
                                                                           Incident &incident)
{
    const char *function = "parseCellOffsetArrayInBtreeTablePage";
    std::vector<unsigned> offsets;
    if (pageSize < btree::LEAF_HEADER) {
        incident.set(Incident::FAIL_GENERAL, "pageSize[" + std::to_string(pageSize) + "] too small!", SOURCE, function,
                     __LINE__);
        return offsets;
    }
    uint8_t flag = static_cast<uint8_t>(page[0]);
    if (flag != btree::TABLE_LEAF) {
        incident.set(Incident::FAIL_GENERAL, "PageFlag[" + CommonFacility::toHexString(flag)
                             + "] not BtreeTablePage flag '0x0d'!",
                     SOURCE, function, __LINE__);
        return offsets;
    }
    unsigned cells = readBe16(page + btree::CELL_COUNT);
    if (cells * btree::CELL_POINTER_BYTES + btree::LEAF_HEADER >= pageSize) {
        incident.set(Incident::FAIL_GENERAL, "cells[" + std::to_string(cells) + "] too big!", SOURCE, function, __LINE__);
        return offsets;
    }
    unsigned contentStart = readBe16(page + btree::CONTENT_START);
    if (contentStart <= 10 || contentStart >= pageSize) {
        incident.set(Incident::FAIL_GENERAL, "contentOffset[" + std::to_string(contentStart) + "] invalid!", SOURCE,
                     function, __LINE__);
        return offsets;
    }
    offsets.reserve(cells);
    for (unsigned i = 0; i < cells; ++i) {
        unsigned offset = readBe16(page + btree::LEAF_HEADER + i * btree::CELL_POINTER_BYTES);
        if (offset < contentStart || offset >= pageSize) {
            incident.set(Incident::FAIL_GENERAL, "offset[" + std::to_string(offset) + "] not in["
                                 + std::to_string(contentStart) + ", " + std::to_string(pageSize)
                                 + ")!",
                         SOURCE, function, __LINE__);
            offsets.clear();
            return offsets;
        }
        offsets.push_back(offset);
    }
    incident.reset();
    return offsets;
}

} // namespace sqlite
} // namespace quelt
