#ifndef QUELT_COMMON_TIMER_H
#define QUELT_COMMON_TIMER_H

#include <chrono>
#include <cstdint>
#include <string>

namespace quelt {
namespace common {

// A stopwatch on the monotonic clock, counting whole milliseconds.
class Timer {
public:
    Timer() : start_(std::chrono::steady_clock::now()) {}

    void start() { start_ = std::chrono::steady_clock::now(); }
    uint64_t elapsed() const;

    // "1h2m3s456ms": larger units only as far as they are needed.
    static std::string format(uint64_t milliseconds);
    static std::string format(uint64_t milliseconds, uint16_t width);

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace common
} // namespace quelt

#endif
