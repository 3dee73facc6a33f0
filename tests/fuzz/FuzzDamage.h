#ifndef LOOMFIX_FUZZ_FUZZDAMAGE_H
#define LOOMFIX_FUZZ_FUZZDAMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// Which of `count` places (at least one) two bytes of an input choose.
inline size_t chosenPlace(const uint8_t *twoBytes, size_t count)
{
    return ((size_t(twoBytes[0]) << 8) | twoBytes[1]) % count;
}

// The bytes a file's structure rests on, in offset order, one of them
// written over by an input: bytes 0-1 choose it, and byte 2 (zero where
// missing) is its new value. The readers' oracles hold for any one damaged
// byte of the structure; several damaged together may cost more.
struct StructureDamage {
    std::vector<size_t> bytes;

    // Writes the input's damage over file; false for an input too short to
    // choose a byte. chosen: the byte it chose.
    bool damage(const uint8_t *data, size_t size, std::string &file, size_t &chosen) const
    {
        const size_t CHOICE_BYTES = 2;
        if (size < CHOICE_BYTES)
            return false;
        chosen = chosenPlace(data, bytes.size());
        file[bytes[chosen]] = static_cast<char>(size > CHOICE_BYTES ? data[CHOICE_BYTES] : 0);
        return true;
    }
};

} // namespace fuzzsupport

#endif
