/*
 * Keeps the database file whole and damages its log: each run writes the pair into the given
 * folder under fixed names, hands it to the reader, and judges the result against a baseline taken
 * once at construction. Two runs must not share a folder at the same time, as they would overwrite
 * each other's pair. The span functions work out which records a changed log byte breaks, so that
 * the judge does not demand those back.
 */
#include "LogFlipOracle.h"

#include "SqliteFixture.h"
#include "TempDir.h"

#include <algorithm>
#include <utility>

namespace testsupport {

namespace {

const char *const LOG_SUFFIX = "-wal";
const size_t LOG_HEADER_BYTES = 32;
const size_t FRAME_HEADER_BYTES = 24;
const size_t LEAF_HEADER = 8;
const unsigned char TABLE_LEAF = 0x0D;

size_t be16(const std::string &bytes, size_t at)
{
    return at + 2 <= bytes.size()
        ? (static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1])
        : 0;
}

// Where a table leaf's cell or freeblock that holds a byte of the page at
// `page` lies in the page (from, to); none for a byte of neither.
std::pair<size_t, size_t> recordAround(const std::string &log, size_t page, size_t pageSize, size_t offset)
{
    if (static_cast<unsigned char>(log[page]) != TABLE_LEAF)
        return {0, 0};
    const size_t within = offset - page;
    // Cells from their starts on, each to the next start or the page's end:
    // the bytes of the record that the changed byte belongs to.
    std::vector<size_t> starts{pageSize};
    // The second condition keeps the cell pointer array within the page, whatever cell count the
    // page gives.
    for (size_t i = 0; i < be16(log, page + 3) && LEAF_HEADER + 2 * i + 2 <= pageSize; ++i)
        starts.push_back(be16(log, page + LEAF_HEADER + 2 * i));
    // Freeblocks are linked in ascending order, so a link that does not go forward ends the walk.
    for (size_t block = be16(log, page + 1), steps = 0; block != 0 && block < pageSize && steps < pageSize; ++steps) {
        starts.push_back(block);
        const size_t next = be16(log, page + block);
        block = next > block ? next : 0;
    }
    std::sort(starts.begin(), starts.end());
    // With starts 100, 200 and 4096, byte 150 gives [100, 200). A byte before the first start lies
    // in the page's header, pointers or gap and belongs to no record.
    const auto after = std::upper_bound(starts.begin(), starts.end(), within);
    if (after == starts.begin() || after == starts.end())
        return {0, 0};
    return {*(after - 1), *after};
}

} // namespace

std::vector<std::pair<size_t, size_t>> unwholeVersionSpans(const std::string &log, size_t fileBytes, size_t pageSize,
                                                          const std::vector<size_t> &changedAt)
{
    std::vector<std::pair<size_t, size_t>> spans;
    const size_t frameBytes = FRAME_HEADER_BYTES + pageSize;
    for (size_t offset : changedAt) {
        if (offset < LOG_HEADER_BYTES || pageSize == 0)
            continue;
        // With 4096-byte pages a frame takes 4120 bytes: offset 5000 falls in frame 1, whose page
        // starts at 4176.
        const size_t frame = (offset - LOG_HEADER_BYTES) / frameBytes;
        const size_t page = LOG_HEADER_BYTES + frame * frameBytes + FRAME_HEADER_BYTES;
        // Skips a byte of the frame's header, and a page the log's end cuts off.
        if (offset < page || page + pageSize > log.size())
            continue;
        const std::pair<size_t, size_t> record = recordAround(log, page, pageSize, offset);
        // The versions hold the file first, then the frames' pages without their headers.
        const size_t at = fileBytes + frame * pageSize;
        if (record.second > record.first)
            spans.push_back({at + record.first, at + record.second});
    }
    return spans;
}

// The baseline is built from reader_, since the parameter has been moved from; reader_ must
// therefore stay declared before baseline_.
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

std::vector<Fault> LogFlipOracle::judge(const std::string &damaged, const Change &change,
                                        const std::string &folder) const
{
    const std::string path = writePair(damaged, folder);
    // A record the damage changed is whole in no version of it but another.
    return judgePair(reader_, baseline_, path, path + LOG_SUFFIX,
                     unwholeVersionSpans(undamaged(), file_.size(), pageSizeOf(file_), change.changedAt));
}

} // namespace testsupport
