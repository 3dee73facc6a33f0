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

int64_t TimeText::secondsOfUtc(int year, int month, int day, int hour, int minute, int second)
{
    // Days since 1970-01-01 of the proleptic Gregorian calendar, with the
    // year taken to start in March so that the leap day comes last.
    const int64_t DAYS_PER_ERA = 146097;
    const int64_t YEARS_PER_ERA = 400;
    const int64_t DAYS_1970_FROM_ERA_START = 719468;
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - (YEARS_PER_ERA - 1)) / YEARS_PER_ERA;
    const int64_t yearOfEra = y - era * YEARS_PER_ERA;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * DAYS_PER_ERA + dayOfEra - DAYS_1970_FROM_ERA_START;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

} // namespace common
} // namespace quelt
