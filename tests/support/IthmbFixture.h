#ifndef LOOMFIX_TESTS_ITHMBFIXTURE_H
#define LOOMFIX_TESTS_ITHMBFIXTURE_H

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

// Pixel word at (row, column) of a thumbnail frame.
using IthmbPixels = std::function<uint16_t(uint32_t row, uint32_t column)>;

// Trailer of a frame in use (some non-zero bytes) and of a free frame (all zero).
std::string ithmbTrailerInUse();
std::string ithmbTrailerFree();

// One frame of a .ithmb file: width x height little-endian pixel words,
// top row first, followed by the 28-byte trailer.
std::string ithmbFrame(uint32_t width, uint32_t height, const IthmbPixels &pixels, const std::string &trailer);

// A pixel word that tells frame (0..3), row and column (each below 128) apart.
uint16_t ithmbMarkedPixel(uint32_t frame, uint32_t row, uint32_t column);

} // namespace testsupport

#endif
