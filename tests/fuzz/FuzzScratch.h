#ifndef LOOMFIX_FUZZ_FUZZSCRATCH_H
#define LOOMFIX_FUZZ_FUZZSCRATCH_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzsupport {

// A scratch folder for the files a fuzz target hands to the code under test,
// made on first use in $TMPDIR (else /tmp) and removed with everything in it
// when the run ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char *parent = std::getenv("TMPDIR");
        std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/loomfix-fuzz-XXXXXX";
        if (::mkdtemp(&pattern[0]))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &path() const { return path_; }

    // Replaces the file name in the folder by the bytes; its absolute path,
    // or "" when it cannot be written.
    std::string write(const std::string &name, const uint8_t *data, size_t size) const
    {
        const std::string file = path_ + "/" + name;
        FILE *out = path_.empty() ? nullptr : std::fopen(file.c_str(), "wb");
        if (!out)
            return "";
        const bool written = std::fwrite(data, 1, size, out) == size;
        return std::fclose(out) == 0 && written ? file : "";
    }

private:
    std::string path_;
};

// The run's one scratch folder; libFuzzer ends a run with exit(), which
// destroys it.
inline const ScratchFolder &scratch()
{
    static const ScratchFolder folder;
    return folder;
}

} // namespace fuzzsupport

#endif
