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

// The bytes a file's structure rests on, in offset order, written over by an
// input: bytes 0-1 choose the first, and the bytes from 2 on (at least one,
// zero where missing) are written over it and the structural bytes after
// it, one each.
struct StructureDamage {
    std::vector<size_t> bytes;

    // Writes the input's damage over file; false for an input too short to
    // choose a byte. first: the byte it chose.
    bool damage(const uint8_t *data, size_t size, std::string &file, size_t &first) const
    {
        const size_t CHOICE_BYTES = 2;
        if (size < CHOICE_BYTES)
            return false;
        first = chosenPlace(data, bytes.size());
        const size_t written = size > CHOICE_BYTES ? size - CHOICE_BYTES : 1;
        for (size_t i = 0; i < written && first + i < bytes.size(); ++i)
            file[bytes[first + i]] = static_cast<char>(CHOICE_BYTES + i < size ? data[CHOICE_BYTES + i] : 0);
        return true;
    }
};

} // namespace fuzzsupport

#endif
