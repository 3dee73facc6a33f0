#ifndef LOOMFIX_TESTS_TEMPDIR_H
#define LOOMFIX_TESTS_TEMPDIR_H

#include <string>

namespace testsupport {

// A fresh, empty, absolute temporary folder, removed with its contents when
// the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // Absolute path of a name inside the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole content of a file as bytes ("" when it cannot be read).
std::string readFile(const std::string &path);
// Writes bytes to a file, replacing it; aborts the test on failure.
void writeFile(const std::string &path, const std::string &bytes);

} // namespace testsupport

#endif
