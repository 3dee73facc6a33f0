#ifndef QUELT_COMMON_COMMONLOGGER_H
#define QUELT_COMMON_COMMONLOGGER_H

#include "common/Logger.h"

#include <memory>

namespace quelt {
namespace common {

// Thread-safe log file: every call is written whole and flushed before it
// returns, so lines of concurrent writers never interleave.
class CommonLogger final : public Logger {
public:
    enum class LogMode { NORMAL = 0, BACKUP = 2 };

    CommonLogger();
    ~CommonLogger();

    // Creates or truncates the file. Throws CommonException when the logger
    // is already open or the mode is BACKUP. A file that cannot be created
    // is not reported: the logger counts as open and drops every write.
    void open(const std::string &path, LogMode mode, bool autoflush);
    void close();

    void write(const char *characters, uint32_t length) override;
    void writeln(const char *characters, uint32_t length) override;
    void write(const std::string &text) override;
    void writeln(const std::string &text) override;
    void writeln(const std::string &s1, const std::string &s2, const std::string &s3,
                 const std::string &s4) override;
    void writeln(const std::string &file, const std::string &function, int32_t line,
                 const std::string &message) override;
    void writeln(const Incident &incident) override;
    void writeln(const CommonException &exception) override;
    void flush() override;

private:
    struct Impl;

    // Not named emit: Qt defines that word as a macro.
    void put(const char *bytes, size_t length);
    void put(const std::string &text) { put(text.data(), text.size()); }
    void emitRecord(const std::string &file, const std::string &function, int64_t line,
                    const std::string &message);

    std::unique_ptr<Impl> impl_;
};

} // namespace common
} // namespace quelt

#endif
