#include "common/CommonFacility.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <unistd.h>

#include "common/TimeText.h"

namespace quelt {
namespace common {

void CommonFacility::reverse(uint8_t *buffer, uint16_t length)
{
    std::reverse(buffer, buffer + length);
}

std::string CommonFacility::toHexString(int64_t number)
{
    return codeText(number);
}

std::string CommonFacility::toHexString(const uint8_t *bytes, uint32_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<size_t>(length) * 2);
    for (uint32_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

void CommonFacility::parseHexString(const std::string &hex, uint8_t *output)
{
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = hexDigit(hex[i]);
        int low = hexDigit(hex[i + 1]);
        output[i / 2] = (high < 0 || low < 0) ? 0 : static_cast<uint8_t>(high << 4 | low);
    }
}

CommonException CommonFacility::translate(const Incident &incident)
{
    return CommonException(incident.getCode(), incident.getMessage(), incident.getFilename(),
                           incident.getFunctionName(), incident.getLineNo());
}

bool CommonFacility::parseCmdLineParameters(int argc, const char *const *argv,
                                            const std::map<std::string, int> &definitions,
                                            std::vector<std::string> &arguments,
                                            std::map<std::string, std::string> &options,
                                            std::string &errorMessage)
{
    for (int i = 0; i < argc; ++i) {
        std::string element = argv[i];
        auto definition = element.compare(0, 1, "-") == 0 ? definitions.find(element) : definitions.end();
        if (definition == definitions.end()) {
            arguments.push_back(element);
            continue;
        }
        if (options.count(element) != 0) {
            errorMessage = "option '" + element + "' repeated!";
            return false;
        }
        if (definition->second == 1) {
            if (i + 1 >= argc) {
                errorMessage = "option '" + element + "' invalid!";
                return false;
            }
            options[element] = argv[++i];
        } else if (definition->second == 0) {
            options[element] = std::string();
        } else {
            errorMessage = "option '" + element + "' flags error!";
            return false;
        }
    }
    return true;
}

std::string CommonFacility::formatCapacity(uint64_t bytes)
{
    using ull = unsigned long long;
    // Each unit is 2^10 of the one before.
    const unsigned KIB_SHIFT = 10;
    const unsigned MIB_SHIFT = 20;
    const unsigned GIB_SHIFT = 30;
    const ull UNIT_MASK = (1u << KIB_SHIFT) - 1;
    char text[64];
    ull gib = bytes >> GIB_SHIFT;
    ull mib = (bytes >> MIB_SHIFT) & UNIT_MASK;
    ull kib = (bytes >> KIB_SHIFT) & UNIT_MASK;
    if (gib != 0)
        std::snprintf(text, sizeof text, "%lluGib%lluMib", gib, mib);
    else if (mib != 0)
        std::snprintf(text, sizeof text, "%lluMib%lluKib", mib, kib);
    else
        std::snprintf(text, sizeof text, "%lluKib", kib);
    return text;
}

std::string CommonFacility::formatCapacityToFloat(uint64_t bytes)
{
    // Each unit applies up to and including its limit; beyond the last, terabytes.
    const float KIB = 1024.0f;
    const float MIB = KIB * KIB;
    const float GIB = MIB * KIB;
    const float TIB = GIB * KIB;
    const struct {
        float limit;
        float scale;
        const char *unit;
    } units[] = {
        {KIB, 1.0f, ""},
        {MIB, 1.0f / KIB, "K"},
        {GIB, 1.0f / MIB, "M"},
        {TIB, 1.0f / GIB, "G"},
    };
    float value = static_cast<float>(bytes);
    float scale = 1.0f / TIB;
    const char *unit = "T";
    for (const auto &candidate : units) {
        if (value <= candidate.limit) {
            scale = candidate.scale;
            unit = candidate.unit;
            break;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", static_cast<double>(value * scale), unit);
    return text;
}

bool CommonFacility::runningAsSuperUser()
{
    return ::geteuid() == 0;
}

std::string CommonFacility::localTime()
{
    return TimeText::of(std::time(nullptr), TimeText::LOCAL);
}

} // namespace common
} // namespace quelt
