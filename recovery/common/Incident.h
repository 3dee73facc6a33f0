#ifndef QUELT_COMMON_INCIDENT_H
#define QUELT_COMMON_INCIDENT_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace quelt {
namespace common {

// The result of every operation that can fail: reset (code 0) on success,
// filled with a code, a message and the reporting source position on failure.
class Incident {
public:
    static const int64_t SUCCEEDED;
    static const int64_t FAIL_GENERAL;
    // A page number, offset or length outside the bytes available.
    static const int64_t FAIL_OUT_OF_RANGE;
    static const int64_t WARN_GENERAL;

    Incident();
    explicit Incident(int64_t code);
    Incident(int64_t code, const std::string &message);
    Incident(int64_t code, const std::string &message, const std::string &filename,
             const std::string &functionName, uint32_t lineNo);

    Incident(const Incident &other);
    Incident(Incident &&other) noexcept;
    Incident &operator=(const Incident &other);
    Incident &operator=(Incident &&other) noexcept;
    Incident &operator=(int64_t code);

    void setCode(int64_t code) { code_ = code; }
    void setMessage(const std::string &message) { message_ = message; }
    void set(int64_t code, const std::string &message, const std::string &filename,
             const std::string &functionName, uint32_t lineNo);
    void anchor(const std::string &filename, const std::string &functionName, uint32_t lineNo);
    void set(const std::string &key, std::string value);
    void set(const std::string &key, int64_t value);
    void reset();

    bool succeeded() const { return code_ == SUCCEEDED; }
    std::string get(const std::string &key) const;
    int64_t getCode() const { return code_; }
    std::string getMessage() const { return message_; }
    std::string getFilename() const { return filename_; }
    std::string getFunctionName() const { return functionName_; }
    uint32_t getLineNo() const { return lineNo_; }
    std::string toString(std::string separator) const;

private:
    using Details = std::map<std::string, std::string>;

    void copyFields(const Incident &other);

    std::string filename_;
    std::string functionName_;
    uint32_t lineNo_ = 0;
    int64_t code_ = 0;
    std::string message_;
    std::unique_ptr<Details> details_;
};

// Text of a result code: "-" for a negative code, then the upper 32 bits of
// the magnitude as "%08X" when they are not zero, then the lower 32 bits.
std::string codeText(int64_t code);

} // namespace common
} // namespace quelt

#endif
