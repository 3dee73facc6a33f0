/*
 * Builds thumbnail frames in memory from a pixel callback, two bytes a pixel with the low byte
 * first, and ends each with the trailer the caller passes in.
 */
#include "IthmbFixture.h"

namespace testsupport {

namespace {
const size_t TRAILER_SIZE = 28;
} // namespace

std::string ithmbTrailerInUse()
{
    std::string trailer(TRAILER_SIZE, '\0');
    trailer[0] = '\x01';
    trailer[12] = '\x5a';
    return trailer;
}

std::string ithmbTrailerFree()
{
    return std::string(TRAILER_SIZE, '\0');
}

std::string ithmbFrame(uint32_t width, uint32_t height, const IthmbPixels &pixels, const std::string &trailer)
{
    std::string frame;
    frame.reserve(width * height * 2 + trailer.size());
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            uint16_t word = pixels(row, column);
            frame += static_cast<char>(word & 0xff);
            frame += static_cast<char>(word >> 8);
        }
    }
    return frame + trailer;
}

uint16_t ithmbMarkedPixel(uint32_t frame, uint32_t row, uint32_t column)
{
    // Column fills bits 0 to 6, row 7 to 13, frame 14 and 15: frame 1, row 2, column 3 gives 16384
    // + 256 + 3 = 16643.
    return static_cast<uint16_t>(frame << 14 | row << 7 | column);
}

} // namespace testsupport
