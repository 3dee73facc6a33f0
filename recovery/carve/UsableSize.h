#ifndef QUELT_SQLITE_USABLESIZE_H
#define QUELT_SQLITE_USABLESIZE_H

namespace quelt {
namespace sqlite {

class Database;

// How many bytes of each page of a database file its b-trees use: the page
// size less the bytes the file header reserves at the end of every page,
// unless the pages themselves show another size. SQLite writes each page's
// cells from the end of its usable bytes down, so that on nearly every
// b-tree page a cell or a freeblock ends exactly there. Where most pages
// read agree on an end that the header's reserved space contradicts (a
// damaged header byte: cells in bytes it reserves, or no page using bytes
// it does not), the pages are read by that end: their cells then read as
// they were written, those that spill to overflow pages included.
class UsableSize {
public:
    // Of an open database: the header's, or the one most of its first
    // b-tree pages show.
    static unsigned of(Database &database);
    // Of `count` pages read from the start of a file, each pageSize bytes
    // (page 1 first), whose header reserves `reserved` bytes.
    static unsigned shownBy(const char *pages, unsigned count, unsigned pageSize, unsigned reserved);
};

} // namespace sqlite
} // namespace quelt

#endif
