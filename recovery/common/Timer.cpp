#include "common/Timer.h"

namespace quelt {
namespace common {

namespace {
const uint64_t MS_PER_SECOND = 1000;
const uint32_t SECONDS_PER_MINUTE = 60;
const uint32_t SECONDS_PER_HOUR = 3600;
} // namespace

uint64_t Timer::elapsed() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

std::string Timer::format(uint64_t milliseconds)
{
    uint32_t seconds = static_cast<uint32_t>(milliseconds / MS_PER_SECOND);
    uint32_t hours = seconds / SECONDS_PER_HOUR;
    uint32_t minutes = (seconds / SECONDS_PER_MINUTE) % SECONDS_PER_MINUTE;
    uint32_t rest = seconds % SECONDS_PER_MINUTE;
    std::string text;
    if (seconds >= SECONDS_PER_HOUR)
        text = std::to_string(hours) + "h" + std::to_string(minutes) + "m" + std::to_string(rest) + "s";
    else if (minutes != 0)
        text = std::to_string(minutes) + "m" + std::to_string(rest) + "s";
    else if (rest != 0)
        text = std::to_string(rest) + "s";
    return text + std::to_string(milliseconds - static_cast<uint64_t>(seconds) * MS_PER_SECOND) + "ms";
}

std::string Timer::format(uint64_t milliseconds, uint16_t width)
{
    return format(milliseconds).substr(0, width);
}

} // namespace common
} // namespace quelt
