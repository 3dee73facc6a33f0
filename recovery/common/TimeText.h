#ifndef QUELT_COMMON_TIMETEXT_H
#define QUELT_COMMON_TIMETEXT_H

#include <cstdint>
#include <string>

namespace quelt {
namespace common {

// The one form of a date and time the pages, lists and result tables show:
// "%Y-%m-%d %H:%M:%S".
class TimeText {
public:
    // Shown times run this many seconds ahead of UTC.
    static constexpr int64_t DISPLAY_OFFSET = 28800;
    // 10000-01-01 00:00:00 UTC: from here on a year has more than four digits.
    static constexpr double MAX_SECONDS = 253402300800.0;

    enum Zone { UTC, LOCAL };

    // Seconds since 1970 broken down in zone; "" when the C library cannot.
    static std::string of(int64_t seconds, Zone zone);
    // |seconds| since 1970 cut to whole seconds and broken down in zone; ""
    // when that is NaN or not below MAX_SECONDS.
    static std::string ofMagnitude(double seconds, Zone zone);
    // Seconds since 1970 of a UTC date and time (month 1 to 12), counted
    // without the C library, so that no local zone and no summer time enter.
    static int64_t secondsOfUtc(int year, int month, int day, int hour, int minute, int second);
};

} // namespace common
} // namespace quelt

#endif
