#ifndef QUELT_SQLITE_SQLITEFACILITY_H
#define QUELT_SQLITE_SQLITEFACILITY_H

#include "common/Incident.h"

#include <memory>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {

// Decoders of the SQLite record format: varints, serial type classes,
// values and the cell pointer array of a table b-tree leaf page. In every
// decoder data points at the first byte to decode and length is the number
// of bytes available from there; nothing beyond them is read.
class SqliteFacility {
public:
    // Incident code of a page number, offset or length outside the bytes
    // available (other failures are Incident::FAIL_GENERAL).
    static const int64_t FAIL_OUT_OF_RANGE = -2;

    static long long parseVarint(const char *data, unsigned length, unsigned &consumed,
                                 common::Incident &incident);
    static std::vector<long long> parseVarints(const char *data, unsigned length, unsigned count,
                                               unsigned &consumed, common::Incident &incident);
    static void serializeVarint(long long value, char *buffer, unsigned &length);

    static bool isFieldTypeInteger(long long serialType)
    {
        return (serialType >= 1 && serialType <= 6) || serialType == 8 || serialType == 9;
    }
    static bool isFieldTypeReal(long long serialType) { return serialType == 7; }
    static bool isFieldTypeText(long long serialType) { return serialType >= 13 && (serialType & 1) == 1; }
    static bool isFieldTypeBlob(long long serialType) { return serialType >= 12 && (serialType & 1) == 0; }

    static long long parseIntegerValue(char *data, unsigned length, long long serialType,
                                       unsigned &valueBytes, common::Incident &incident);
    static double parseRealValue(char *data, unsigned length, unsigned &valueBytes,
                                 common::Incident &incident);
    static std::string parseTextValue(char *data, unsigned length, long long serialType,
                                      bool allowPartial, bool &partial, unsigned &valueBytes,
                                      common::Incident &incident);
    static std::shared_ptr<char> parseBlobValue(char *data, unsigned length, long long serialType,
                                                bool allowPartial, bool &partial,
                                                unsigned &valueBytes, common::Incident &incident);
    static unsigned long long parseUnsignedIntegerValue(char *data, unsigned length);

    static std::vector<unsigned> parseCellOffsetArrayInBtreeTablePage(const char *page,
                                                                      unsigned pageSize,
                                                                      common::Incident &incident);

    // Varint decoding without an Incident, for the per-offset scan: false
    // when length runs out before the varint ends.
    static bool decodeVarint(const unsigned char *data, unsigned length, long long &value,
                             unsigned &consumed)
    {
        unsigned long long result = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if (i >= length)
                return false;
            result = (result << 7) | (data[i] & 0x7F);
            if ((data[i] & 0x80) == 0) {
                value = static_cast<long long>(result);
                consumed = i + 1;
                return true;
            }
        }
        if (length < 9)
            return false;
        value = static_cast<long long>((result << 8) | data[8]);
        consumed = 9;
        return true;
    }

    // Bytes of the varint that encodes value.
    static unsigned varintLength(unsigned long long value)
    {
        unsigned length = 1;
        for (; length < 9 && (value >> (7 * length)) != 0; ++length) {
        }
        return length;
    }

    // Value bytes of a serial type; false for 10, 11 and negative types.
    static bool valueLength(long long serialType, unsigned long long &length)
    {
        static const unsigned FIXED[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        if (serialType < 0 || serialType == 10 || serialType == 11)
            return false;
        length = serialType < 10 ? FIXED[serialType] : static_cast<unsigned long long>(serialType - 12) / 2;
        return true;
    }

    // The payload a record's header describes: its size and its values'
    // lengths, by its serial types. False where the header does not read
    // within limit bytes of data.
    static bool recordLength(const unsigned char *data, unsigned limit, unsigned long long &length)
    {
        long long headerSize = 0;
        unsigned used = 0;
        if (!decodeVarint(data, limit, headerSize, used) || headerSize < 1
            || static_cast<unsigned long long>(headerSize) > limit)
            return false;
        const unsigned headerEnd = static_cast<unsigned>(headerSize);
        length = static_cast<unsigned long long>(headerSize);
        unsigned at = used;
        for (; at < headerEnd; at += used) {
            long long type = 0;
            unsigned long long value = 0;
            if (!decodeVarint(data + at, headerEnd - at, type, used) || !valueLength(type, value))
                return false;
            length += value;
        }
        return at == headerEnd;
    }

    static uint16_t readBe16(const char *data);
    static uint32_t readBe32(const char *data);
};

} // namespace sqlite
} // namespace quelt

#endif
