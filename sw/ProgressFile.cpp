#include "ProgressFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace sw {

ProgressFile::ProgressFile(std::string path) : path_(std::move(path)) {}

void ProgressFile::report(double percent)
{
    const int value = static_cast<int>(std::clamp(percent, 0.0, static_cast<double>(DONE)));
    if (value <= last_)
        return;
    const std::string temporary = path_ + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << value;
        if (!out.flush())
            return;
    }
    if (std::rename(temporary.c_str(), path_.c_str()) == 0)
        last_ = value;
}

} // namespace sw
