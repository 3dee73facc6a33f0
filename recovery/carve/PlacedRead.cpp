#include "carve/PlacedRead.h"

#include "common/StringFacility.h"

#include <algorithm>

namespace quelt {
namespace sqlite {

void PlacedRead::place(const PageMap::TableWalk &walk, int position)
{
    walk_ = &walk;
    position_ = position;
}

bool PlacedRead::wantsOwnLiveRows() const
{
    return walk_ && (failed_ || tableRead().strays());
}

const TableRead &PlacedRead::tableRead() const
{
    static const TableRead AS_IT_IS;
    const bool told = walk_ && position_ >= 0 && static_cast<size_t>(position_) < walk_->reads.size();
    return told ? walk_->reads[static_cast<size_t>(position_)] : AS_IT_IS;
}

std::vector<std::string> PlacedRead::departures(const LiveReadRows::Mend &mend) const
{
    const std::string damaged = "table[" + table_ + "] damaged: [";
    std::vector<std::string> said;
    if (mend.offRows > 0)
        said.push_back(damaged + std::to_string(mend.offRows) +
                       "] rows of its live read lie on pages not its own, left out!");
    if (mend.noCellRows > 0)
        said.push_back(damaged + std::to_string(mend.noCellRows) +
                       "] rows of its live read come of cell pointers that name no cell, left out!");
    if (const size_t repeated = rows_.repeatedRowids(tableRead()))
        said.push_back(damaged + std::to_string(repeated) + "] rows of its live read repeat a rowid read before!");
    if (!mend.missed.empty())
        said.push_back(damaged + std::to_string(mend.missed.size()) +
                       "] live rows of its own pages that its live read missed, added!");
    if (walk_ && std::any_of(walk_->listedFree.begin(), walk_->listedFree.end(), [&](const std::string &name) {
            return common::StringFacility::caseInsensitiveCompare(name, table_);
        }))
        said.push_back("table[" + table_ + "] damaged: the freelist lists pages of its tree!");
    return said;
}

void PlacedRead::clear()
{
    rows_.clear();
    failed_ = false;
    walk_ = nullptr;
    position_ = PageMap::NO_TABLE;
}

} // namespace sqlite
} // namespace quelt
