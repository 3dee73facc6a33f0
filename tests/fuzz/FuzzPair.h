#ifndef LOOMFIX_FUZZ_FUZZPAIR_H
#define LOOMFIX_FUZZ_FUZZPAIR_H

#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzsupport {

// An input that holds a database and the write-ahead log beside it: the tag
// "PAIR", the file's length (four bytes, big-endian), the file, then the
// log (a length past the input's end takes all of it for the file). Any
// other input is a file alone.
const char PAIR_TAG[] = {'P', 'A', 'I', 'R'};
const size_t PAIR_TAG_BYTES = sizeof PAIR_TAG;
const size_t PAIR_LENGTH_BYTES = 4;

// The bytes of a pair input as one: the tag, the file's length, the file
// and the log.
inline std::string pairInput(const std::string &file, const std::string &log)
{
    std::string input(PAIR_TAG, PAIR_TAG_BYTES);
    for (size_t i = PAIR_LENGTH_BYTES; i-- > 0;)
        input += static_cast<char>((file.size() >> (8 * i)) & 0xFF);
    return input + file + log;
}

// Writes the input into the scratch folder as name, and the log, where it
// holds one, beside it as name + "-wal"; the log's path, or "" for none.
inline std::string writePair(const uint8_t *data, size_t size, const std::string &name, std::string &path)
{
    const size_t head = PAIR_TAG_BYTES + PAIR_LENGTH_BYTES;
    if (size < head || std::memcmp(data, PAIR_TAG, PAIR_TAG_BYTES) != 0) {
        path = scratch().write(name, data, size);
        return "";
    }
    size_t fileBytes = 0;
    for (size_t i = 0; i < PAIR_LENGTH_BYTES; ++i)
        fileBytes = (fileBytes << 8) | data[PAIR_TAG_BYTES + i];
    if (fileBytes > size - head)
        fileBytes = size - head;
    path = scratch().write(name, data + head, fileBytes);
    return path.empty() ? "" : scratch().write(name + "-wal", data + head + fileBytes, size - head - fileBytes);
}

} // namespace fuzzsupport

#endif
