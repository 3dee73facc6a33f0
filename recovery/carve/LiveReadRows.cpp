#include "carve/LiveReadRows.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <set>
#include <unordered_map>

namespace quelt {
namespace sqlite {

void LiveReadRows::clear()
{
    rowids_ = std::vector<long long>();
    left_ = std::vector<size_t>();
}

std::vector<bool> LiveReadRows::onePerRowid(const std::vector<long long> &rowids, const std::vector<bool> &usable,
                                            const std::function<bool(size_t, size_t)> &same)
{
    assert(rowids.size() == usable.size());
    const size_t n = rowids.size();
    std::unordered_map<long long, std::vector<size_t>> byRowid;
    byRowid.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (usable[i])
            byRowid[rowids[i]].push_back(i);
    }
    // A row read in order lies between the rows of other rowids read next to
    // it; a row whose rowid damage changed had one that lies strictly
    // between the rows read next to it, so those two leave room for one.
    auto inOrder = [&](size_t i) {
        size_t before = i;
        while (before > 0 && rowids[before - 1] == rowids[i])
            --before;
        size_t after = i + 1;
        while (after < n && rowids[after] == rowids[i])
            ++after;
        return (before == 0 || rowids[before - 1] < rowids[i]) && (after == n || rowids[i] < rowids[after]);
    };
    auto leavesRoom = [&](size_t j) {
        return j == 0 || j + 1 == n || (rowids[j - 1] < rowids[j + 1] && rowids[j + 1] - 1 > rowids[j - 1]);
    };
    std::vector<bool> kept(n, false);
    for (const auto &entry : byRowid) {
        const std::vector<size_t> &rows = entry.second;
        auto sound = std::find_if(rows.begin(), rows.end(), [&](size_t i) {
            return inOrder(i) && std::all_of(rows.begin(), rows.end(), [&](size_t j) { return j == i || leavesRoom(j); });
        });
        const size_t first = sound != rows.end() ? *sound : rows.front();
        kept[first] = true;
        if (!same || rows.size() == 1)
            continue;
        std::vector<size_t> keptHere{first};
        for (size_t i : rows) {
            if (std::none_of(keptHere.begin(), keptHere.end(), [&](size_t j) { return j == i || same(i, j); })) {
                kept[i] = true;
                keptHere.push_back(i);
            }
        }
    }
    return kept;
}

bool LiveReadRows::ascending() const
{
    return std::adjacent_find(rowids_.begin(), rowids_.end(), [](long long a, long long b) { return a >= b; })
        == rowids_.end();
}

size_t LiveReadRows::repeatedRowids(const TableRead &read) const
{
    std::vector<long long> rowids;
    rowids.reserve(rowids_.size());
    forEachPlaced(read, [&](size_t row, size_t, TableRead::Placement at, unsigned) {
        if (at != TableRead::NO_CELL)
            rowids.push_back(rowids_[row]);
    });
    // A read in rowid order, as SQLite reads a table, repeats none where they ascend.
    auto notAscending = [](long long a, long long b) { return a >= b; };
    if (std::adjacent_find(rowids.begin(), rowids.end(), notAscending) == rowids.end())
        return 0;
    std::sort(rowids.begin(), rowids.end());
    return rowids.size() - static_cast<size_t>(std::unique(rowids.begin(), rowids.end()) - rowids.begin());
}

LiveReadRows::Mend LiveReadRows::mend(const TableRead &read,
                                      const std::vector<std::pair<unsigned, long long>> &ownLive) const
{
    Mend mend;
    // The rowids of the kept rows on the table's own pages, and the kept
    // rows the walk cannot place.
    std::set<long long> given;
    std::vector<std::pair<size_t, long long>> unplaced;
    forEachPlaced(read, [&](size_t row, size_t kept, TableRead::Placement at, unsigned page) {
        mend.offRows += at == TableRead::OTHER_PAGE;
        mend.noCellRows += at == TableRead::NO_CELL;
        if (kept == NOT_KEPT)
            return;
        if (at == TableRead::NO_CELL) {
            mend.offKept.push_back(kept);
        } else if (at == TableRead::OTHER_PAGE) {
            mend.offKept.push_back(kept);
            mend.offPages.push_back({page, rowids_[row]});
        } else if (at == TableRead::UNKNOWN_PAGE) {
            unplaced.push_back({kept, rowids_[row]});
        } else {
            given.insert(rowids_[row]);
        }
    });
    // A table holds one row of each rowid: a row of the carver's whose
    // rowid the read gave is that row, or a second copy of it (a stale leaf
    // that a torn interior page still names, say), wherever each lies.
    std::map<long long, size_t> notGiven;
    for (size_t i = 0; i < ownLive.size(); ++i) {
        if (given.count(ownLive[i].second) == 0)
            notGiven.insert({ownLive[i].second, i});
    }
    // A row the walk cannot place is one of the carver's that the read did
    // not give, or it strays.
    for (const auto &row : unplaced) {
        if (notGiven.erase(row.second) == 0) {
            mend.offKept.push_back(row.first);
            ++mend.offRows;
        }
    }
    std::sort(mend.offKept.begin(), mend.offKept.end());
    for (const auto &entry : notGiven)
        mend.missed.push_back(entry.second);
    std::sort(mend.missed.begin(), mend.missed.end());
    return mend;
}

} // namespace sqlite
} // namespace quelt
