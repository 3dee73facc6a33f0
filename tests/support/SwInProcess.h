#ifndef LOOMFIX_TESTS_SWINPROCESS_H
#define LOOMFIX_TESTS_SWINPROCESS_H

#include <string>

namespace swtest {

// What a run of sw's recovery in this process gave.
struct SwOutcome {
    // The result database's path, "" when the run failed.
    std::string result;
    // What the program would say on its error output (without "sw: "):
    // the warning of a finished run, the failure of another.
    std::string said;
};

// Writes the bytes as the MM.sqlite of folder (absolute, empty but for an
// earlier run's files) and runs sw's recovery of it there on one carving
// thread. Several runs may go on at once in folders of their own.
SwOutcome recoverInProcess(const std::string &folder, const std::string &messageDb);

} // namespace swtest

#endif
