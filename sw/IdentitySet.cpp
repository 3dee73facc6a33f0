#include "IdentitySet.h"

#include <cassert>

namespace sw {

namespace {

const uint64_t FREE = 0;
const unsigned MIN_SLOT_BITS = 4;
// Fibonacci hashing spreads identities whose low bits are alike.
const uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;

} // namespace

IdentitySet::IdentitySet(const std::vector<uint64_t> &identities)
{
    unsigned bits = MIN_SLOT_BITS;
    while ((size_t(1) << bits) * 3 < identities.size() * 4)
        ++bits;
    slots_.assign(size_t(1) << bits, FREE);
    shift_ = 64 - bits;
    const size_t mask = slots_.size() - 1;
    for (uint64_t identity : identities) {
        if (identity == FREE) {
            holdsFree_ = true;
            continue;
        }
        size_t slot = home(identity);
        while (slots_[slot] != FREE && slots_[slot] != identity)
            slot = (slot + 1) & mask;
        slots_[slot] = identity;
    }
}

bool IdentitySet::contains(uint64_t identity) const
{
    if (identity == FREE)
        return holdsFree_;
    if (slots_.empty())
        return false;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = home(identity);; slot = (slot + 1) & mask) {
        if (slots_[slot] == identity)
            return true;
        if (slots_[slot] == FREE)
            return false;
    }
}

size_t IdentitySet::home(uint64_t identity) const
{
    assert(!slots_.empty());
    return static_cast<size_t>((identity * GOLDEN) >> shift_);
}

} // namespace sw
