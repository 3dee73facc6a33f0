#include "Timer.h"

namespace quelt {
namespace common {

uint64_t Timer::elapsed() const
{
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start_).count();
    return static_cast<uint64_t>(nanoseconds / 1000000);
}

std::string Timer::format(uint64_t milliseconds)
{
    uint32_t seconds = static_cast<uint32_t>(milliseconds / 1000);
    uint32_t hours = seconds / 3600;
    uint32_t minutes = (seconds / 60) % 60;
    uint32_t rest = seconds % 60;
    std::string text;
    if (seconds >= 3600)
        text = std::to_string(hours) + "h" + std::to_string(minutes) + "m" + std::to_string(rest) + "s";
    else if (minutes != 0)
        text = std::to_string(minutes) + "m" + std::to_string(rest) + "s";
    else if (rest != 0)
        text = std::to_string(rest) + "s";
    return text + std::to_string(milliseconds - static_cast<uint64_t>(seconds) * 1000) + "ms";
}

std::string Timer::format(uint64_t milliseconds, uint16_t width)
{
    return format(milliseconds).substr(0, width);
}

} // namespace common
} // namespace quelt
