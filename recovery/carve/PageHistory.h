#ifndef QUELT_SQLITE_PAGEHISTORY_H
#define QUELT_SQLITE_PAGEHISTORY_H

#include <vector>

namespace quelt {
namespace sqlite {

// The states that a database file and its write-ahead log hold, oldest
// first, each the pages that it wrote:
//
//    the frames of the log's older generations, oldest generation first,
//        each commit of theirs a state (what a restart left past the
//        newer frames);
//    the file itself, every page of it;
//    the frames of the newest generation, each commit a state: first those
//        SQLite applies (the last of them the state SQLite reads), then
//        those it does not (past a damaged frame, or a log it ignores).
//
// A state holds its own pages only; any other page it had is the version of
// that page nearest to it: the last before it, else the first after it.
struct PageHistory {
    // A page that a state wrote, and where the loaded image holds its bytes:
    // its page of the image (1 on), or the superseded version past it.
    struct Version {
        unsigned page;
        unsigned at;
    };
    std::vector<std::vector<Version>> states;
    // By state, the group of states it is one of: a generation of the log's
    // frames, or the file. The frames of one generation were written one
    // after another, and so were their trees.
    std::vector<unsigned> groups;
    // The state whose pages SQLite reads: the image.
    unsigned imageState = 0;

    bool empty() const { return states.empty(); }
};

} // namespace sqlite
} // namespace quelt

#endif
