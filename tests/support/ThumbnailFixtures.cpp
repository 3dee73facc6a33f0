#include "ThumbnailFixtures.h"

#include <filesystem>

#include "IthmbFixture.h"

namespace testsupport {

namespace {
const uint32_t SIDE_4031 = 120;
// Write-only for everybody: the kernel refuses even root a read of it.
const char *const WRITE_ONLY_FILE = "/proc/sys/vm/drop_caches";
} // namespace

std::string thumbnails4031(const std::vector<bool> &framesInUse)
{
    std::string file;
    for (uint32_t k = 0; k < framesInUse.size(); ++k) {
        file += ithmbFrame(
            SIDE_4031, SIDE_4031, [k](uint32_t row, uint32_t column) { return ithmbMarkedPixel(k, row, column); },
            framesInUse[k] ? ithmbTrailerInUse() : ithmbTrailerFree());
    }
    return file;
}

void linkToUnreadableFile(const std::string &path)
{
    std::filesystem::create_symlink(WRITE_ONLY_FILE, path);
}

} // namespace testsupport
