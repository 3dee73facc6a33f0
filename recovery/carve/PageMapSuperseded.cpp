#include "carve/PageMap.h"

#include "carve/BtreePage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

// The superseded versions of pages that a write-ahead log leaves: the pages
// of the file that its frames replace, and its frames that later ones of
// their page replace or that SQLite does not apply. No tree reaches them
// and none of their rows is live. A version names the page it was. The
// interior versions of the state it belonged to name that page as their
// child, which tells its table, and so does the tree that holds that page in
// the image where the version's rowids still fit its range: a leaf that the
// log's deletions merged into its neighbour keeps its chat. Else its columns
// and rowids choose, as for a leaf lost from its tree. Its rows that are copies of live rows are no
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
    const Namings named = supersededNamings(trees, owners);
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
        const int tree = supersededTree(trees, owners, ranges, named, version, page, runsRead);
        const bool carved = tree == UNDECIDED || (tree >= 0 && trees[static_cast<size_t>(tree)].carved);
        kinds_[version] = carved ? KIND_FREE : KIND_NO_RECORDS;
        const bool told = tree >= 0 && static_cast<size_t>(tree) < toldIndex.size() && trees[static_cast<size_t>(tree)].told;
        if (told)
            toldTableOf_[version] = toldIndex[static_cast<size_t>(tree)];
        if (told && !carved)
            toldKinds_[version] = KIND_FREE;
    }
}

PageMap::Namings PageMap::supersededNamings(const std::vector<Tree> &trees, const std::vector<int> &owners) const
{
    struct Interior {
        unsigned page;
        std::vector<unsigned> children;
        int tree;
    };
    std::vector<Interior> interiors;
    std::vector<BtreeCell> cells;
    for (size_t slot = 0; slot < superseded_.size(); ++slot) {
        const unsigned version = pages_ + 1 + static_cast<unsigned>(slot);
        const unsigned page = superseded_[slot];
        const char *bytes = pageAt(version);
        if (page == 1 || static_cast<uint8_t>(bytes[0]) != TABLE_INTERIOR)
            continue;
        const int owner = page <= pages_ ? owners[page] : NO_OWNER;
        Interior interior{page, {}, owner > 0 && trees[static_cast<size_t>(owner)].table ? owner : NO_OWNER};
        liveCells(bytes, version, usableSize_, cells);
        for (const BtreeCell &cell : cells)
            interior.children.push_back(SqliteFacility::readBe32(bytes + cell.start));
        interior.children.push_back(SqliteFacility::readBe32(bytes + RIGHT_CHILD));
        interiors.push_back(std::move(interior));
    }
    // Each round settles the interior versions one level further from those
    // the image places; a round that settles none ends it.
    Namings named;
    for (bool settled = true; settled;) {
        named.clear();
        for (const Interior &interior : interiors) {
            for (unsigned child : interior.children) {
                std::vector<int> &namers = named[child];
                if (interior.tree != NO_OWNER && std::find(namers.begin(), namers.end(), interior.tree) == namers.end())
                    namers.push_back(interior.tree);
            }
        }
        settled = false;
        for (Interior &interior : interiors) {
            const auto namers = named.find(interior.page);
            if (interior.tree == NO_OWNER && namers != named.end() && namers->second.size() == 1) {
                interior.tree = namers->second.front();
                settled = true;
            }
        }
    }
    return named;
}

int PageMap::supersededTree(std::vector<Tree> &trees, const std::vector<int> &owners,
                            const std::vector<std::pair<long long, long long>> &ranges, const Namings &named,
                            unsigned version, unsigned page, bool &runsRead) const
{
    std::vector<BtreeCell> cells;
    cellsInPointerOrder(pageAt(version), version, usableSize_, headerInBytes(pageAt(version), version), cells);
    unsigned columns = 0;
    for (const BtreeCell &cell : cells)
        columns = std::max(columns, columnsOf(pageAt(version), cell));
    auto ofColumns = [&](int index) {
        Tree &tree = trees[static_cast<size_t>(index)];
        const unsigned own = tree.columns != 0 ? tree.columns : declaredColumns(tree);
        return tree.table && (columns == 0 || own == 0 || own == columns);
    };
    std::vector<int> namers;
    const auto naming = named.find(page);
    if (naming != named.end())
        std::copy_if(naming->second.begin(), naming->second.end(), std::back_inserter(namers), ofColumns);
    // The tree that holds its page, where it still fits that page's range
    // and no interior version names the page as another tree's.
    const int owner = page >= 1 && page <= pages_ ? owners[page] : NO_OWNER;
    if (owner > 0 && ofColumns(owner) && rangeGap(version, ranges[page].first, ranges[page].second) != NO_FIT
        && (namers.empty() || std::find(namers.begin(), namers.end(), owner) != namers.end()))
        return owner;
    if (namers.size() == 1)
        return namers.front();
    if (cells.empty() || columns == 0)
        return -1;
    std::vector<int> fitting = namers;
    // From 1: the schema table's rows are never carved.
    for (size_t i = 1; namers.empty() && i < trees.size(); ++i) {
        if (ofColumns(static_cast<int>(i)))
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
