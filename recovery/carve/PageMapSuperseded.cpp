#include "carve/PageMap.h"

#include "carve/BtreePage.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

// The superseded versions of pages that a write-ahead log leaves: the pages
// of the file that its frames replace, and its frames that later ones of
// their page replace or that SQLite does not apply. No tree reaches them
// and none of their rows is live. A version names the page it was, which
// tells its table where that page is a leaf of a tree whose range the
// version's rowids still fit; else its columns and rowids choose, as for a
// leaf lost from its tree. Its rows that are copies of live rows are no
// deleted ones, as anywhere; an older version of a live row that differs
// from it is a deleted record.

namespace quelt {
namespace sqlite {

using namespace btree;

void PageMap::markSuperseded(std::vector<Tree> &trees, const std::vector<int> &owners,
                             const std::vector<std::pair<long long, long long>> &ranges,
                             const std::vector<int> &toldIndex, bool &runsRead)
{
    earlierVersion_.assign(superseded_.size(), NO_VERSION);
    latestVersion_.clear();
    for (size_t slot = 0; slot < superseded_.size(); ++slot) {
        auto found = latestVersion_.find(superseded_[slot]);
        if (found != latestVersion_.end())
            earlierVersion_[slot] = found->second;
        latestVersion_[superseded_[slot]] = slot;
    }
    for (size_t slot = 0; slot < superseded_.size(); ++slot) {
        const unsigned version = pages_ + 1 + static_cast<unsigned>(slot);
        const unsigned page = superseded_[slot];
        const char *bytes = pageAt(version);
        // An older schema page keeps its b-tree header past the file
        // header, where no other page does: its rows are no table's.
        const uint8_t flag = static_cast<uint8_t>(bytes[0]);
        if (page == 1 || flag != TABLE_LEAF) {
            const bool chain = page >= 1 && page <= pages_ && roles_[page] == ROLE_CHAIN;
            kinds_[version] = page == 1 || chain ? KIND_NO_RECORDS : kindByHeader(bytes, version);
            if (kinds_[version] == KIND_TABLE_LEAF)
                kinds_[version] = KIND_FREE;
            continue;
        }
        const int tree = supersededTree(trees, owners, ranges, version, page, runsRead);
        const bool carved = tree == UNDECIDED || (tree >= 0 && trees[static_cast<size_t>(tree)].carved);
        kinds_[version] = carved ? KIND_FREE : KIND_NO_RECORDS;
        const bool told = tree >= 0 && static_cast<size_t>(tree) < toldIndex.size() && trees[static_cast<size_t>(tree)].told;
        if (told)
            toldTableOf_[version] = toldIndex[static_cast<size_t>(tree)];
        if (told && !carved)
            toldKinds_[version] = KIND_FREE;
    }
}

int PageMap::supersededTree(std::vector<Tree> &trees, const std::vector<int> &owners,
                            const std::vector<std::pair<long long, long long>> &ranges, unsigned version,
                            unsigned page, bool &runsRead) const
{
    std::vector<BtreeCell> cells;
    cellsInPointerOrder(pageAt(version), version, usableSize_, headerInBytes(pageAt(version), version), cells);
    unsigned columns = 0;
    for (const BtreeCell &cell : cells)
        columns = std::max(columns, columnsOf(pageAt(version), cell));
    auto ofColumns = [&](Tree &tree) {
        const unsigned own = tree.columns != 0 ? tree.columns : declaredColumns(tree);
        return columns == 0 || own == 0 || own == columns;
    };
    // The tree that holds its page, where it still fits that page's range.
    const int owner = page >= 1 && page <= pages_ ? owners[page] : NO_OWNER;
    if (owner > 0 && trees[static_cast<size_t>(owner)].table && ofColumns(trees[static_cast<size_t>(owner)])
        && rangeGap(version, ranges[page].first, ranges[page].second) != NO_FIT)
        return owner;
    if (cells.empty() || columns == 0)
        return -1;
    std::vector<int> fitting;
    // From 1: the schema table's rows are never carved.
    for (size_t i = 1; i < trees.size(); ++i) {
        if (trees[i].table && ofColumns(trees[i]))
            fitting.push_back(static_cast<int>(i));
    }
    if (carvedAlike(trees, fitting))
        return UNDECIDED;
    if (fitting.size() > 1 && !runsRead) {
        readRuns(trees, owners, {});
        runsRead = true;
    }
    return fitting.empty() ? -1 : chooseByRowids(trees, version, fitting, columns, true);
}

bool PageMap::carvedFromEarlierVersion(unsigned pageNumber, unsigned from, unsigned to) const
{
    if (from >= to || to > pageSize_ || pageNumber < 1 || pageNumber - 1 >= pages_ + superseded_.size())
        return false;
    // The version just before: of a version, the one of its page before it;
    // of a page of the image, its page's last.
    size_t earlier = NO_VERSION;
    if (pageNumber > pages_) {
        earlier = earlierVersion_[pageNumber - pages_ - 1];
    } else {
        auto latest = latestVersion_.find(pageNumber);
        earlier = latest == latestVersion_.end() ? NO_VERSION : latest->second;
    }
    return earlier != NO_VERSION
        && std::memcmp(pageAt(pages_ + 1 + static_cast<unsigned>(earlier)) + from, pageAt(pageNumber) + from, to - from)
        == 0;
}

} // namespace sqlite
} // namespace quelt
