#ifndef LOOMFIX_SW_SWOPTIONS_H
#define LOOMFIX_SW_SWOPTIONS_H

#include <string>

#include "SwContract.h"

namespace sw {

// The command line: "-t" carving threads, "-d" the folder of the database
// copies, "-o" the output folder, "-f" the base name of the result database
// (".db") and of the progress file (".pg").
struct SwOptions {
    unsigned threads = 0;
    std::string inputDir;
    std::string outputDir;
    std::string name;

    std::string inputPath(const std::string &file) const { return inputDir + "/" + file; }
    std::string resultPath() const { return outputDir + "/" + name + swcontract::RESULT_SUFFIX; }
    std::string progressPath() const { return outputDir + "/" + name + swcontract::PROGRESS_SUFFIX; }
};

// Each option once, in any order; the folders must exist and are made
// absolute; the name is a plain file name. False with a message otherwise.
bool parseOptions(int argc, const char *const argv[], SwOptions &options, std::string &error);

} // namespace sw

#endif
