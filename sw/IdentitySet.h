#ifndef LOOMFIX_SW_IDENTITYSET_H
#define LOOMFIX_SW_IDENTITYSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sw {

// A set of 64-bit message identities, filled once and then only looked up:
// open addressing with linear probing in one array at most three quarters
// full, so that a lookup touches one or two cache lines where a binary
// search over the same values would touch twenty.
class IdentitySet {
public:
    IdentitySet() = default;
    explicit IdentitySet(const std::vector<uint64_t> &identities);

    bool contains(uint64_t identity) const;
    // Starts loading the slot where a lookup of identity begins, so that
    // lookups a few steps apart overlap their waits for memory.
    void prefetch(uint64_t identity) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[home(identity)]);
    }

private:
    // The slot probing for identity starts at.
    size_t home(uint64_t identity) const;

    // FREE marks an unused slot; an identity equal to FREE is held apart.
    std::vector<uint64_t> slots_;
    unsigned shift_ = 0;
    bool holdsFree_ = false;
};

} // namespace sw

#endif
