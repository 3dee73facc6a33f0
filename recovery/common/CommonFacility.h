#ifndef QUELT_COMMON_COMMONFACILITY_H
#define QUELT_COMMON_COMMONFACILITY_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/CommonException.h"
#include "common/Incident.h"

namespace quelt {
namespace common {

// Byte order, hexadecimal text, command-line splitting and formatting shared
// by the whole library. The host is little-endian.
class CommonFacility {
public:
    static const bool IS_BIG_ENDIAN = false;

    static bool isBigEndian() { return IS_BIG_ENDIAN; }
    static void reverse(uint8_t *buffer, uint16_t length);

    static uint16_t hToBe16(uint16_t value) { return __builtin_bswap16(value); }
    static uint16_t be16ToH(uint16_t value) { return __builtin_bswap16(value); }
    static uint32_t hToBe32(uint32_t value) { return __builtin_bswap32(value); }
    static uint32_t be32ToH(uint32_t value) { return __builtin_bswap32(value); }
    static uint64_t hToBe64(uint64_t value) { return __builtin_bswap64(value); }
    static uint64_t be64ToH(uint64_t value) { return __builtin_bswap64(value); }
    static uint16_t hToLe16(uint16_t value) { return value; }
    static uint16_t le16ToH(uint16_t value) { return value; }
    static uint32_t hToLe32(uint32_t value) { return value; }
    static uint32_t le32ToH(uint32_t value) { return value; }
    static uint64_t hToLe64(uint64_t value) { return value; }
    static uint64_t le64ToH(uint64_t value) { return value; }

    static std::string toHexString(int64_t number);
    static std::string toHexString(const uint8_t *bytes, uint32_t length);
    // Writes length / 2 bytes into output, which must hold that many; a pair
    // that is not hexadecimal writes 0.
    static void parseHexString(const std::string &hex, uint8_t *output);

    static CommonException translate(const Incident &incident);

    static bool parseCmdLineParameters(int argc, const char *const *argv,
                                       const std::map<std::string, int> &definitions,
                                       std::vector<std::string> &arguments,
                                       std::map<std::string, std::string> &options,
                                       std::string &errorMessage);

    static std::string formatCapacity(uint64_t bytes);
    static std::string formatCapacityToFloat(uint64_t bytes);
    static bool runningAsSuperUser();
    static std::string localTime();
};

} // namespace common
} // namespace quelt

#endif
