#ifndef LOOMFIX_TESTS_SW_SWRUN_H
#define LOOMFIX_TESTS_SW_SWRUN_H

#include <map>
#include <string>
#include <vector>

namespace swtest {

// Runs the sw program with the arguments and waits; its exit code, or -1
// when it did not exit normally (killed by a signal). What it wrote on its
// error output goes to errors when given. It inherits this process's
// resource limits, with every signal it would take at its default.
int runSw(const std::vector<std::string> &arguments, std::string *errors = nullptr);

// The usual run on one folder: sw -t threads -d folder -o folder -f target.sqlite.
int runSwOn(const std::string &folder, unsigned threads, std::string *errors = nullptr);

// Rows of a query on a database, each row's cells joined by '|' (NULL as
// "<null>"); the query's error text as the only row when it fails.
std::vector<std::string> queryRows(const std::string &database, const std::string &sql);

// The files of a folder (not its subfolders) by name, with their bytes.
std::map<std::string, std::string> snapshot(const std::string &folder);

} // namespace swtest

#endif
