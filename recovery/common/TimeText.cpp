#include "common/TimeText.h"

#include <cmath>
#include <ctime>

namespace quelt {
namespace common {

std::string TimeText::of(int64_t seconds, Zone zone)
{
    static_assert(sizeof(std::time_t) >= sizeof(int64_t), "time_t holds every stored time");
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[100];
    const bool broken = zone == UTC ? gmtime_r(&time, &parts) != nullptr : localtime_r(&time, &parts) != nullptr;
    if (!broken || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return std::string();
    return text;
}

std::string TimeText::ofMagnitude(double seconds, Zone zone)
{
    const double magnitude = std::fabs(seconds);
    if (!(magnitude < MAX_SECONDS))
        return std::string();
    return of(static_cast<int64_t>(magnitude), zone);
}

} // namespace common
} // namespace quelt
