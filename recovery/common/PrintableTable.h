#ifndef QUELT_COMMON_PRINTABLETABLE_H
#define QUELT_COMMON_PRINTABLETABLE_H

#include <cstddef>

namespace quelt {
namespace common {

// One bit per code point of the Basic Multilingual Plane: bit (c % 8) of
// byte (c / 8) is set when code point c is not printable.
constexpr size_t NON_PRINTABLE_UCS2_SIZE = 8192;
extern const unsigned char NON_PRINTABLE_UCS2[NON_PRINTABLE_UCS2_SIZE];

} // namespace common
} // namespace quelt

#endif
