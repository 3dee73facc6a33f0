#ifndef QUELT_SQLITE_WRITEAHEADLOG_H
#define QUELT_SQLITE_WRITEAHEADLOG_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {

// The frames of a write-ahead log ("-wal" file), read as SQLite reads them.
//
// The log starts with a 32-byte header, then frames of a 24-byte header and
// one page each:
//
//    OFFSET   SIZE    LOG HEADER
//      0       4      Magic: 0x377f0682, or 0x377f0683 where the checksums
//                     read their words big-endian (else little-endian)
//      4       4      Format version: 3007000
//      8       4      Page size
//     12       4      Checkpoint sequence number
//     16       8      Salts 1 and 2, new at each reset of the log
//     24       8      Checksums 1 and 2 of the first 24 bytes
//
//    OFFSET   SIZE    FRAME HEADER
//      0       4      Page number
//      4       4      For a commit frame, the database size in pages after
//                     the commit; 0 for the others
//      8       8      Salts 1 and 2, those of the log header
//     16       8      Checksums 1 and 2 of the frame header's first 8 bytes
//                     and the page, running on from the frame before (the
//                     log header's for the first)
//
// A frame is valid where its page number is not 0, its salts are the
// header's and its checksums hold; the log ends at its first frame that is
// not. SQLite reads the frames up to the last valid commit frame (the
// "valid commit"), and of several frames of one page, the last of those.
// A log whose header's magic, page size or checksums do not hold is none:
// SQLite reads the database file without it. One of another version makes
// SQLite refuse the file.
//
// A log is restarted after a checkpoint: the next writer writes its frames
// from the start again, with new salts, and the frames of the earlier
// generation past the new ones are left as they were. So the frames of one
// generation share their salts, their checksums run on from one to the next
// (but for the first left past a newer generation, whose predecessor was
// overwritten), and the newest generation begins at the log's first frame,
// each older one past the end of the one after it.
class WriteAheadLog {
public:
    static const unsigned HEADER_BYTES = 32;
    static const unsigned FRAME_HEADER_BYTES = 24;

    enum State {
        NO_LOG,       // no file, or one too short for a header
        NOT_A_LOG,    // the header does not hold: SQLite reads the file alone
        REFUSED,      // a version SQLite does not read: it refuses the file
        READ          // frames read (perhaps none)
    };
    struct Frame {
        uint32_t pageNumber;
        uint32_t commitPages; // 0 unless a commit frame
        uint64_t offset;      // of the page's bytes in the log
        bool applied;         // up to the last valid commit
        // Whether its commit field gives a size, valid or not: the last
        // frame of a state of its generation.
        bool endsCommit;
        // Its generation: 0 for the newest, which the log's first frame
        // begins, then each older one in turn.
        unsigned generation;
    };

    // Reads the frame headers of the log at path; the pages stay in the file.
    // A header that does not hold steps over its frames by filePageSize,
    // where given (the database file's), not by the page size it gives.
    void read(const std::string &path, unsigned filePageSize = 0);

    State state() const { return state_; }
    // The page size the frames are read by: the header's, else (where the
    // header does not hold) filePageSize where given.
    unsigned pageSize() const { return pageSize_; }
    // Every whole frame, in log order: first those SQLite applies, then the
    // rest (valid ones past the last commit, and those whose salts or
    // checksums do not hold). Of a frame past the valid ones whose own
    // checksums, run on from those its predecessor stores, do not hold, the
    // page number is the one that makes them hold, where one does and the
    // log knows that page: a damaged page number names another page.
    const std::vector<Frame> &frames() const { return frames_; }
    // The frames SQLite applies, and the database size the last of them gives.
    unsigned appliedFrames() const { return applied_; }
    unsigned committedPages() const { return committedPages_; }
    // Whether the file ends inside a frame.
    bool cutFrame() const { return cut_; }
    // How many generations the frames hold.
    unsigned generations() const { return generations_; }
    const std::string &path() const { return path_; }

private:
    bool readHeader(const unsigned char *header);
    // A frame's checksums run on from s1 and s2, and whether they are those
    // it stores.
    void frameSums(const unsigned char *frame, uint32_t &s1, uint32_t &s2) const;
    bool sumsHold(const unsigned char *frame, uint32_t seed1, uint32_t seed2) const;
    // Whether a frame's checksums hold: for the page number it gives, for
    // another, or not at all.
    enum Held { AS_WRITTEN, FOR_ANOTHER_PAGE, NOT_AT_ALL };
    // The page number a frame's checksums, run on from seed1 and seed2, hold
    // for, else the one it gives.
    uint32_t pageNumberSummed(const unsigned char *frame, uint32_t seed1, uint32_t seed2, Held &held) const;
    // Gives each frame its generation, by the salts each stores and whether
    // its checksums run on from its predecessor's (chained).
    using Salts = std::pair<uint32_t, uint32_t>;
    void groupGenerations(std::vector<Salts> &salts, const std::vector<bool> &chained, bool headerHolds);

    std::string path_;
    State state_ = NO_LOG;
    unsigned pageSize_ = 0;
    bool bigEndianSums_ = false;
    uint32_t salt1_ = 0;
    uint32_t salt2_ = 0;
    uint32_t sum1_ = 0;
    uint32_t sum2_ = 0;
    // How a change of 1 to a frame's first word changes its checksums.
    uint32_t firstWordWeight1_ = 0;
    uint32_t firstWordWeight2_ = 0;
    std::vector<Frame> frames_;
    unsigned applied_ = 0;
    unsigned committedPages_ = 0;
    bool cut_ = false;
    unsigned generations_ = 0;
};

} // namespace sqlite
} // namespace quelt

#endif
