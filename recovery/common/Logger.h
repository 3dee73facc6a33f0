#ifndef QUELT_COMMON_LOGGER_H
#define QUELT_COMMON_LOGGER_H

#include <cstdint>
#include <string>

namespace quelt {
namespace common {

class Incident;
class CommonException;

// Abstract text log. Loggers are owned and destroyed through their own type:
// the destructor is protected and not virtual, so deleting an implementation
// through a Logger pointer does not compile.
class Logger {
public:
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    virtual void write(const char *characters, uint32_t length) = 0;
    virtual void writeln(const char *characters, uint32_t length) = 0;
    virtual void write(const std::string &text) = 0;
    virtual void writeln(const std::string &text) = 0;
    virtual void writeln(const std::string &s1, const std::string &s2, const std::string &s3,
                         const std::string &s4) = 0;
    virtual void writeln(const std::string &file, const std::string &function, int32_t line,
                         const std::string &message) = 0;
    virtual void writeln(const Incident &incident) = 0;
    virtual void writeln(const CommonException &exception) = 0;
    virtual void flush() = 0;

protected:
    Logger() = default;
    ~Logger() = default;
};

} // namespace common
} // namespace quelt

#endif
