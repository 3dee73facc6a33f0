#include "common/CommonLogger.h"

#include "common/CommonException.h"
#include "common/Incident.h"

#include <fstream>
#include <mutex>

namespace quelt {
namespace common {

namespace {
const char *const SOURCE = "src/CommonLogger";
}

struct CommonLogger::Impl {
    std::mutex lock;
    std::unique_ptr<std::ofstream> stream;
    bool autoflush = true;
};

CommonLogger::CommonLogger() : impl_(new Impl) {}

CommonLogger::~CommonLogger()
{
    close();
}

void CommonLogger::open(const std::string &path, LogMode mode, bool autoflush)
{
    const char *refusal = nullptr;
    uint32_t line = 0;
    {
        std::lock_guard<std::mutex> guard(impl_->lock);
        if (impl_->stream) {
            refusal = "The CommonLogger instance has been opened!";
            line = __LINE__;
        } else if (mode == LogMode::BACKUP) {
            refusal = "logger::LogMode::BACKUP has NOT support";
            line = __LINE__;
        } else {
            impl_->stream.reset(new std::ofstream(path, std::ios::out | std::ios::binary | std::ios::trunc));
            impl_->autoflush = autoflush;
        }
    }
    if (refusal)
        throw CommonException(Incident::FAIL_GENERAL, refusal, SOURCE, "open", line);
}

void CommonLogger::close()
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    if (!impl_->stream)
        return;
    impl_->stream->flush();
    impl_->stream.reset();
}

void CommonLogger::put(const char *bytes, size_t length)
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    if (!impl_->stream)
        return;
    if (length > 0)
        impl_->stream->write(bytes, static_cast<std::streamsize>(length));
    impl_->stream->flush();
}

void CommonLogger::emitRecord(const std::string &file, const std::string &function, int64_t line,
                              const std::string &message)
{
    put(message + "\t" + file + "|" + function + "|" + std::to_string(line) + "\n");
}

void CommonLogger::write(const char *characters, uint32_t length)
{
    put(characters, length);
}

void CommonLogger::writeln(const char *characters, uint32_t length)
{
    std::string line(characters, characters + length);
    line += '\n';
    put(line);
}

void CommonLogger::write(const std::string &text)
{
    put(text);
}

void CommonLogger::writeln(const std::string &text)
{
    put(text + "\n");
}

void CommonLogger::writeln(const std::string &s1, const std::string &s2, const std::string &s3,
                           const std::string &s4)
{
    put(s1 + " " + s2 + " " + s3 + "\t" + s4 + "\n");
}

void CommonLogger::writeln(const std::string &file, const std::string &function, int32_t line,
                           const std::string &message)
{
    emitRecord(file, function, line, message);
}

void CommonLogger::writeln(const Incident &incident)
{
    emitRecord(incident.getFilename(), incident.getFunctionName(), incident.getLineNo(), incident.getMessage());
}

void CommonLogger::writeln(const CommonException &exception)
{
    emitRecord(exception.getFilename(), exception.getFunctionName(), exception.getLineNo(),
               exception.getDebugInfo());
}

void CommonLogger::flush()
{
    put(nullptr, 0);
}

} // namespace common
} // namespace quelt
