#ifndef LOOMFIX_SW_PROGRESSFILE_H
#define LOOMFIX_SW_PROGRESSFILE_H

#include <string>

namespace sw {

// The progress file the caller polls: the percent done as decimal text.
// Each value is written to a temporary file that then replaces the progress
// file, so a reader never sees a half-written number. Values never go back.
class ProgressFile {
public:
    explicit ProgressFile(std::string path);

    // Writes percent (0 to 100, rounded down) when it is above the last one.
    void report(double percent);
    void complete() { report(DONE); }
    // Removes the file: a run that fails leaves none. Later reports write
    // nothing.
    void discard();

    static constexpr int DONE = 100;

private:
    std::string path_;
    int last_ = -1;
    bool discarded_ = false;
};

} // namespace sw

#endif
