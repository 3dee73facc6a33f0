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

// Where the targets that damage one database file write over it: child
// pointers of some of its tables' roots, and the type byte of every b-tree
// page but the first, the schema's. An input chooses one place: byte 0 a
// child pointer (even) or a type byte (odd), bytes 1-2 which one, and the
// bytes from 3 on (zeros where missing) are written over it.
struct DamagePlaces {
    std::vector<size_t> pointers;
    std::vector<size_t> typeBytes;

    void findTypeBytes(const std::string &file, size_t pageSize)
    {
        for (size_t at = pageSize; at < file.size(); at += pageSize) {
            const unsigned char flag = static_cast<unsigned char>(file[at]);
            if (flag == 0x02 || flag == 0x05 || flag == 0x0A || flag == 0x0D)
                typeBytes.push_back(at);
        }
    }

    // Writes the input's damage over file; false for an input too short to
    // choose a place. pointer: whether it chose a child pointer.
    bool damage(const uint8_t *data, size_t size, std::string &file, bool &pointer) const
    {
        const size_t CHOICE_BYTES = 3;
        const size_t POINTER_BYTES = 4;
        if (size < CHOICE_BYTES)
            return false;
        pointer = data[0] % 2 == 0;
        const std::vector<size_t> &places = pointer ? pointers : typeBytes;
        const size_t at = places[chosenPlace(data + 1, places.size())];
        const size_t written = pointer ? POINTER_BYTES : 1;
        for (size_t i = 0; i < written; ++i)
            file[at + i] = static_cast<char>(CHOICE_BYTES + i < size ? data[CHOICE_BYTES + i] : 0);
        return true;
    }
};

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
