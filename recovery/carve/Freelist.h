#ifndef QUELT_SQLITE_FREELIST_H
#define QUELT_SQLITE_FREELIST_H

#include <cstdint>
#include <functional>
#include <vector>

namespace quelt {
namespace sqlite {

// The freelist of a file: by page number, what the page is to it; the page
// its chain names as a trunk that counts more leaves than a trunk holds (a
// live page, say: no trunk), or 0; and whether it lists each of the pages
// the file header counts free once, of a file of the header's size: then
// a page it does not list is in use.
struct Freelist {
    enum Role : uint8_t { NONE, LEAF, TRUNK };
    std::vector<uint8_t> roles;
    unsigned falseTrunk = 0;
    bool whole = false;

    // Reads the chain from the file header's first trunk, each page once.
    static void read(unsigned pages, unsigned usableSize, const std::function<const char *(unsigned)> &pageOf,
                     Freelist &freelist);
};

} // namespace sqlite
} // namespace quelt

#endif
