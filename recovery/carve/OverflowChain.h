#ifndef QUELT_SQLITE_OVERFLOWCHAIN_H
#define QUELT_SQLITE_OVERFLOWCHAIN_H

#include "carve/Database.h"
#include "common/Incident.h"

#include <vector>

namespace quelt {
namespace sqlite {

class PageMap;

// How a table leaf cell's payload is split between its page and overflow
// pages: up to maxLocal bytes stay whole on the page; a larger payload keeps
// a local part there and the rest along a chain of overflow pages.
struct LocalPayload {
    unsigned usableSize = 0;
    unsigned minLocal = 0;
    unsigned maxLocal = 0; // 0 when the page geometry gave no interval

    bool overflows(long long payload) const { return maxLocal != 0 && payload > maxLocal; }
    // The bytes that an overflowing payload keeps on its page.
    long long localSize(long long payload) const;
};

// Follows the overflow chain of a carved cell through the whole database
// image and gathers the values that lie along it.
class OverflowChain {
public:
    // With a page map, a chain ends before a page that the map knows to
    // hold something else; the map may be null.
    OverflowChain(Database *database, const LocalPayload &local, unsigned pages, unsigned pageSize,
                  const PageMap *pageMap = nullptr);

    // The page offsets, in the order they are tried, where a carved cell's
    // first overflow page number may lie when its estimated place is
    // pointerOffset: the estimate can be a few bytes off.
    std::vector<long long> pointerCandidates(long long pointerOffset) const;

    // The longest chain that starts at one of the candidate positions of
    // page, and the position it starts at (-1: none); file is the whole
    // database image. A chain that the page map ends at its first page is
    // empty, and wins when no other chain is found.
    std::vector<unsigned> longest(const char *file, const char *page, const std::vector<long long> &candidates,
                                  long long overflowBytes, long long &winner) const;

    // The bytes of the values after the first column: on the page, cut at
    // its usable end, or reassembled from the page and the chain.
    struct Values {
        char *bytes = nullptr;
        unsigned length = 0;
        std::vector<char> reassembled;
    };
    // Finds where an overflowing record's values lie: along the longest
    // chain when one is found, else on the page. false when the record
    // cannot be read.
    bool serveyOverflowedRecord(char *page, long long dataOffset, long long headerSize, long long payload,
                                long long firstValueBytes, Values &values, common::Incident &incident) const;

private:
    void reassemble(const char *file, const char *page, const std::vector<unsigned> &chain, long long dataOffset,
                    long long headerSize, long long local, long long total, long long firstValueBytes,
                    Values &values) const;

    Database *database_;
    LocalPayload local_;
    unsigned pages_;
    unsigned pageSize_;
    const PageMap *pageMap_;
};

} // namespace sqlite
} // namespace quelt

#endif
