#include "common/Incident.h"

#include <cstdio>

namespace quelt {
namespace common {

const int64_t Incident::SUCCEEDED = 0;
const int64_t Incident::FAIL_GENERAL = -1;
const int64_t Incident::FAIL_OUT_OF_RANGE = -2;
const int64_t Incident::WARN_GENERAL = 1;

std::string codeText(int64_t code)
{
    std::string text = code < 0 ? "-" : "";
    // Negate in unsigned arithmetic so the most negative value keeps its bit pattern.
    uint64_t magnitude = code < 0 ? 0 - static_cast<uint64_t>(code) : static_cast<uint64_t>(code);
    char buffer[20];
    const unsigned HALF_BITS = 32;
    uint32_t high = static_cast<uint32_t>(magnitude >> HALF_BITS);
    if (high != 0) {
        std::snprintf(buffer, sizeof buffer, "%08X", high);
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<uint32_t>(magnitude));
    text += buffer;
    return text;
}

Incident::Incident() = default;

Incident::Incident(int64_t code) : code_(code) {}

Incident::Incident(int64_t code, const std::string &message) : code_(code), message_(message) {}

Incident::Incident(int64_t code, const std::string &message, const std::string &filename,
                   const std::string &functionName, uint32_t lineNo)
    : filename_(filename), functionName_(functionName), lineNo_(lineNo), code_(code), message_(message)
{
}

Incident::Incident(const Incident &other)
{
    copyFields(other);
    if (other.details_)
        details_ = std::make_unique<Details>(*other.details_);
}

Incident::Incident(Incident &&other) noexcept
{
    copyFields(other);
    details_ = std::move(other.details_);
}

Incident &Incident::operator=(const Incident &other)
{
    if (this != &other) {
        copyFields(other);
        details_ = other.details_ ? std::make_unique<Details>(*other.details_) : nullptr;
    }
    return *this;
}

Incident &Incident::operator=(Incident &&other) noexcept
{
    if (this != &other) {
        copyFields(other);
        details_ = std::move(other.details_);
    }
    return *this;
}

Incident &Incident::operator=(int64_t code)
{
    code_ = code;
    filename_.clear();
    functionName_.clear();
    message_.clear();
    lineNo_ = 0;
    details_.reset();
    return *this;
}

void Incident::copyFields(const Incident &other)
{
    filename_ = other.filename_;
    functionName_ = other.functionName_;
    lineNo_ = other.lineNo_;
    code_ = other.code_;
    message_ = other.message_;
}

void Incident::set(int64_t code, const std::string &message, const std::string &filename,
                   const std::string &functionName, uint32_t lineNo)
{
    code_ = code;
    message_ = message;
    filename_ = filename;
    functionName_ = functionName;
    lineNo_ = lineNo;
    details_.reset();
}

void Incident::anchor(const std::string &filename, const std::string &functionName, uint32_t lineNo)
{
    filename_ = filename;
    functionName_ = functionName;
    lineNo_ = lineNo;
}

void Incident::set(const std::string &key, std::string value)
{
    if (value.empty())
        return;
    if (!details_)
        details_ = std::make_unique<Details>();
    (*details_)[key] = std::move(value);
}

void Incident::set(const std::string &key, int64_t value)
{
    set(key, std::to_string(value));
}

void Incident::reset()
{
    *this = SUCCEEDED;
}

std::string Incident::get(const std::string &key) const
{
    if (!details_)
        return std::string();
    auto it = details_->find(key);
    return it == details_->end() ? std::string() : it->second;
}

std::string Incident::toString(std::string separator) const
{
    std::string text = "FileName: " + filename_ + separator
        + "FunctionName: " + functionName_ + separator
        + "LineNo: " + std::to_string(lineNo_) + separator
        + "Code: " + codeText(code_) + separator
        + "Message: " + message_;
    if (details_) {
        for (const auto &detail : *details_)
            text += separator + detail.first + ": " + detail.second;
    }
    return text;
}

} // namespace common
} // namespace quelt
