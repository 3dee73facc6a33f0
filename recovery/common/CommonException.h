#ifndef QUELT_COMMON_COMMONEXCEPTION_H
#define QUELT_COMMON_COMMONEXCEPTION_H

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>

namespace quelt {
namespace common {

// The library's one exception, thrown only where no Incident can be filled.
class CommonException : public std::exception {
public:
    CommonException() = default;
    explicit CommonException(int64_t code);
    explicit CommonException(const std::string &message);
    CommonException(int64_t code, const std::string &message);
    // The text of this form is the debug information; the message stays empty.
    CommonException(int64_t code, const std::string &debugInfo, const std::string &filename,
                    const std::string &functionName, uint32_t lineNo);
    CommonException(const CommonException &) = default;
    CommonException &operator=(const CommonException &) = default;
    ~CommonException() override = default;

    const char *what() const noexcept override;

    int64_t getCode() const { return code_; }
    std::string getMessage() const { return message_; }
    std::string getDebugInfo() const { return debugInfo_; }
    std::string getFilename() const { return filename_; }
    std::string getFunctionName() const { return functionName_; }
    uint32_t getLineNo() const { return lineNo_; }

private:
    int64_t code_ = 0;
    std::string message_;
    std::string debugInfo_;
    std::string filename_;
    std::string functionName_;
    uint32_t lineNo_ = 0;
};

std::ostream &operator<<(std::ostream &out, const CommonException &exception);

} // namespace common
} // namespace quelt

#endif
