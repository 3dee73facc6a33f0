#include "common/CommonException.h"

#include "common/Incident.h"

namespace quelt {
namespace common {

CommonException::CommonException(int64_t code) : code_(code) {}

CommonException::CommonException(const std::string &message) : message_(message) {}

CommonException::CommonException(int64_t code, const std::string &message) : code_(code), message_(message) {}

CommonException::CommonException(int64_t code, const std::string &debugInfo, const std::string &filename,
                                 const std::string &functionName, uint32_t lineNo)
    : code_(code), debugInfo_(debugInfo), filename_(filename), functionName_(functionName), lineNo_(lineNo)
{
}

const char *CommonException::what() const noexcept
{
    if (!message_.empty())
        return message_.c_str();
    if (!debugInfo_.empty())
        return debugInfo_.c_str();
    return "unknown reason!";
}

std::ostream &operator<<(std::ostream &out, const CommonException &exception)
{
    out << "Code: " << codeText(exception.getCode()) << std::endl;
    out << "Message: " << exception.getMessage() << std::endl;
    out << "DebugInfo: " << exception.getDebugInfo() << std::endl;
    out << "Filename: " << exception.getFilename() << std::endl;
    out << "FunctionName: " << exception.getFunctionName() << std::endl;
    out << "LineNo: " << exception.getLineNo() << std::endl;
    return out;
}

} // namespace common
} // namespace quelt
