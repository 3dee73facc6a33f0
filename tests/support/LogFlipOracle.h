#ifndef LOOMFIX_TESTS_LOGFLIPORACLE_H
#define LOOMFIX_TESTS_LOGFLIPORACLE_H

#include "DamageOracle.h"
#include "LogJudge.h"
#include "WalFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Judges a reader's recovery of a database read with damaged copies of its
// write-ahead log, as judgePair judges it, against SQLite's read of the
// damaged pair: the file stays whole, and the log's header and frame
// headers are the structural bytes a flip damages.
// The bytes of pageVersions (of the pair of a file of fileBytes bytes and
// this log) that a change of the log at changedAt leaves no whole record:
// of each changed byte in a table leaf of a frame, the cell or freeblock
// whose bytes hold it, as [start, end).
std::vector<std::pair<size_t, size_t>> unwholeVersionSpans(const std::string &log, size_t fileBytes, size_t pageSize,
                                                          const std::vector<size_t> &changedAt);

class LogFlipOracle : public DamageOracle {
public:
    // The reader of the logged database (its log undamaged), run on copies
    // named name in a folder, the log beside the file.
    LogFlipOracle(LogReader reader, const LoggedDatabase &logged, std::string name);

    std::string said(const std::string &damaged, const std::string &folder) const override;

protected:
    std::vector<Fault> judge(const std::string &damaged, const Change &change,
                             const std::string &folder) const override;

private:
    // Writes the file and the damaged log into folder; the file's path.
    std::string writePair(const std::string &damaged, const std::string &folder) const;

    LogReader reader_;
    std::string name_;
    std::string file_;
    LogBaseline baseline_;
};

} // namespace testsupport

#endif
