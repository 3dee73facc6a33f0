#ifndef LOOMFIX_SW_PROTOFIELDS_H
#define LOOMFIX_SW_PROTOFIELDS_H

#include <cstdint>
#include <map>
#include <string>

namespace sw {

// The top-level fields of a protocol-buffers message, as WeChat stores a
// contact's name, head-image and profile blobs: varints and length-delimited
// bytes by field number (the first occurrence of a number wins). Reading
// stops at the first field that does not fit in the bytes.
class ProtoFields {
public:
    explicit ProtoFields(const std::string &bytes);

    std::string text(unsigned field) const;
    long long number(unsigned field) const;

private:
    std::map<unsigned, std::string> texts_;
    std::map<unsigned, long long> numbers_;
};

} // namespace sw

#endif
