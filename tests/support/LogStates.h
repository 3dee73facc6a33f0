#ifndef LOOMFIX_TESTS_LOGSTATES_H
#define LOOMFIX_TESTS_LOGSTATES_H

#include <string>
#include <vector>

namespace testsupport {

// A version of a page that a database file and its write-ahead log hold,
// read apart from the code under test: the state that wrote it and the
// table whose tree, walked in that state, reaches it.
//
// The states: the frames of the log's older generations (those a restart
// left past the newer frames, told by their salts; the newest generation is
// the one of the log's first frame, each older one past the end of the one
// after it), oldest first, each commit a state; then the file; then the
// newest generation's frames, each commit a state, those SQLite does not
// apply included. A state's other pages are the versions nearest to it: the
// last before it, else the first after it. Its trees are walked from the
// roots its schema names, a child taken only where its keys lie in the range
// its parent hands it (a nearest version may be older than the state's own).
struct PageVersion {
    size_t state;
    unsigned page;
    std::string bytes;
    // Empty where no tree of its state reaches it.
    std::string table;
};
std::vector<PageVersion> versionsByState(const std::string &path, const std::string &walPath);

} // namespace testsupport

#endif
