#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <climits>

#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

namespace testsupport {

namespace {
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}
} // namespace

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/loomfix-test-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        std::abort();
    char resolved[PATH_MAX];
    path_ = ::realpath(pattern.c_str(), resolved) ? resolved : pattern;
}

TempDir::~TempDir()
{
    ::nftw(path_.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

} // namespace testsupport
