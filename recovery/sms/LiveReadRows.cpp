#include "sms/LiveReadRows.h"

#include <algorithm>

namespace quelt {
namespace sqlite {
namespace isms {

void LiveReadRows::clear()
{
    rowids_ = std::vector<long long>();
    left_ = std::vector<size_t>();
}

LiveReadRows::Placed LiveReadRows::place(const TableRead &read, const std::vector<long long> &ownLive) const
{
    Placed placed;
    forEachPlaced(read, [&](size_t row, size_t kept, TableRead::Placement at, unsigned page) {
        const bool off = at == TableRead::OTHER_PAGE
            || (at == TableRead::UNKNOWN_PAGE && !std::binary_search(ownLive.begin(), ownLive.end(), rowids_[row]));
        placed.offRows += off;
        if (kept == NOT_KEPT)
            return;
        if (off)
            placed.offKept.push_back(kept);
        else
            placed.given.push_back({at == TableRead::OWN_PAGE ? page : 0, rowids_[row]});
    });
    return placed;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
