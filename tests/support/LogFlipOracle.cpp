#include "LogFlipOracle.h"

#include "SqliteFixture.h"
#include "TempDir.h"

#include <utility>

namespace testsupport {

namespace {

const char *const LOG_SUFFIX = "-wal";

} // namespace

LogFlipOracle::LogFlipOracle(LogReader reader, const LoggedDatabase &logged, std::string name)
    : DamageOracle(readFile(logged.walPath), logStructuralBytes(readFile(logged.walPath), pageSizeOf(readFile(logged.path)))),
      reader_(std::move(reader)), name_(std::move(name)), file_(readFile(logged.path)),
      baseline_(baselineOf(reader_, logged))
{
}

std::string LogFlipOracle::writePair(const std::string &damaged, const std::string &folder) const
{
    const std::string path = folder + "/" + name_;
    writeFile(path, file_);
    writeFile(path + LOG_SUFFIX, damaged);
    return path;
}

std::string LogFlipOracle::said(const std::string &damaged, const std::string &folder) const
{
    const std::string path = writePair(damaged, folder);
    return reader_.recover(path, path + LOG_SUFFIX).said;
}

std::vector<Fault> LogFlipOracle::judge(const std::string &damaged, const Change &, const std::string &folder) const
{
    const std::string path = writePair(damaged, folder);
    return judgePair(reader_, baseline_, path, path + LOG_SUFFIX);
}

} // namespace testsupport
