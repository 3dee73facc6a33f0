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

std::vector<bool> LiveReadRows::offPages(const TableRead &read, const std::vector<long long> *ownLive) const
{
    if (!read.strays())
        return {};
    std::vector<bool> off(rowids_.size(), false);
    TableRead::Rows places(read);
    for (size_t row = 0; row < rowids_.size(); ++row) {
        unsigned page = 0;
        const TableRead::Placement at = places.next(rowids_[row], page);
        off[row] = at == TableRead::OTHER_PAGE
            || (at == TableRead::UNKNOWN_PAGE && ownLive
                && !std::binary_search(ownLive->begin(), ownLive->end(), rowids_[row]));
    }
    return off;
}

std::vector<size_t> LiveReadRows::keptOnOwnPages(const std::vector<bool> &off) const
{
    std::vector<size_t> rows;
    rows.reserve(rowids_.size() - left_.size());
    forEachKept([&](size_t row, size_t) {
        if (off.empty() || !off[row])
            rows.push_back(row);
    });
    return rows;
}

std::vector<size_t> LiveReadRows::keptOffPages(const std::vector<bool> &off) const
{
    std::vector<size_t> places;
    if (off.empty())
        return places;
    forEachKept([&](size_t row, size_t place) {
        if (off[row])
            places.push_back(place);
    });
    return places;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
