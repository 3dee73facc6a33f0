#include "sms/RepeatedRows.h"

#include <algorithm>

namespace quelt {
namespace sqlite {
namespace isms {

namespace {

// A digest of the numbers of a message, read without copying its texts:
// two messages of one ROWID, handle, flags and dates are one.
uint32_t digestOf(const SmsMessage &message)
{
    const uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    const uint64_t NO_VALUE = 0x5A5A5A5A5A5A5A5AULL;
    uint64_t digest = 0;
    auto mix = [&digest, MULTIPLIER](bool has, long long value) {
        digest = (digest ^ (has ? static_cast<uint64_t>(value) : NO_VALUE)) * MULTIPLIER;
        digest ^= digest >> 29;
    };
    mix(message.hasHandleId(), message.getHandleId());
    mix(message.hasDate(), message.getDate());
    mix(message.hasDateRead(), message.getDateRead());
    mix(message.hasIsDelivered(), message.getIsDelivered());
    mix(message.hasIsFromMe(), message.getIsFromMe());
    mix(message.hasIsRead(), message.getIsRead());
    mix(message.hasIsSent(), message.getIsSent());
    return static_cast<uint32_t>(digest ^ (digest >> 32));
}

} // namespace

bool RepeatedRows::repeats(const SmsMessage &message)
{
    return message.hasRowId() && repeats(message.getRowId(), digestOf(message));
}

bool RepeatedRows::repeats(long long rowid, uint32_t digest)
{
    if (rowids_.empty() || rowid > rowids_.back()) {
        rowids_.push_back(rowid);
        digests_.push_back(digest);
        return false;
    }
    auto at = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
    if (at != rowids_.end() && *at == rowid && digests_[static_cast<size_t>(at - rowids_.begin())] == digest)
        return true;
    auto same = others_.equal_range(rowid);
    if (std::any_of(same.first, same.second, [digest](const auto &entry) { return entry.second == digest; }))
        return true;
    others_.emplace(rowid, digest);
    return false;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
