#include "ProtoFields.h"

namespace sw {

namespace {

enum WireType { VARINT = 0, FIXED64 = 1, LENGTH_DELIMITED = 2, FIXED32 = 5 };
const unsigned MAX_VARINT_BYTES = 10;

// Reads a varint at position; false when it runs past the end or is too long.
bool readVarint(const std::string &bytes, size_t &position, uint64_t &value)
{
    value = 0;
    for (unsigned i = 0; i < MAX_VARINT_BYTES && position < bytes.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[position++]);
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

} // namespace

ProtoFields::ProtoFields(const std::string &bytes)
{
    size_t position = 0;
    while (position < bytes.size()) {
        uint64_t key = 0;
        if (!readVarint(bytes, position, key))
            return;
        const unsigned field = static_cast<unsigned>(key >> 3);
        uint64_t value = 0;
        switch (key & 7) {
        case VARINT:
            if (!readVarint(bytes, position, value))
                return;
            numbers_.emplace(field, static_cast<long long>(value));
            break;
        case LENGTH_DELIMITED:
            if (!readVarint(bytes, position, value) || value > bytes.size() - position)
                return;
            texts_.emplace(field, bytes.substr(position, static_cast<size_t>(value)));
            position += static_cast<size_t>(value);
            break;
        case FIXED64:
        case FIXED32: {
            const size_t width = (key & 7) == FIXED64 ? 8 : 4;
            if (width > bytes.size() - position)
                return;
            position += width;
            break;
        }
        default:
            return;
        }
    }
}

std::string ProtoFields::text(unsigned field) const
{
    auto found = texts_.find(field);
    return found == texts_.end() ? std::string() : found->second;
}

long long ProtoFields::number(unsigned field) const
{
    auto found = numbers_.find(field);
    return found == numbers_.end() ? 0 : found->second;
}

} // namespace sw
