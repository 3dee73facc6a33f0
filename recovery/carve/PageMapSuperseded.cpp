#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "common/StringFacility.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

// The superseded versions of pages that a write-ahead log leaves: the pages
// of the file that its frames replace, and its frames that later ones of
// their page replace or that SQLite does not apply. No tree of the image
// reaches them and none of their rows is live. Each belongs to the state
// that wrote it, whose own trees tell its table (StateTrees): a page may
// have changed tables since. So does a page of the image that the image's
// trees no longer claim (freed by the log's commits). A table of that state
// that the image's schema no longer names (dropped, or only in a log SQLite
// does not read) keeps its rows apart: they are no image table's. Where no
// tree of its state or its generation reaches a version (a stale frame
// whose interior pages a newer generation overwrote), its columns and rowids
// choose, as for a leaf lost from its tree, never the image's trees. Its
// rows that are copies of live rows are no deleted ones, as anywhere; an
// older version of a live row that differs from it is a deleted record.

namespace quelt {
namespace sqlite {

using namespace btree;

void PageMap::markSuperseded(std::vector<Tree> &trees, const std::vector<int> &owners, const std::vector<int> &toldIndex,
                             bool &runsRead, const PageHistory &history)
{
    if (history.empty())
        return;
    const unsigned versions = pages_ + static_cast<unsigned>(superseded_.size());
    absentTold_.clear();
    stateTrees_.read(history, usableSize_,
                     [this, versions](unsigned at) { return at >= 1 && at <= versions ? pageAt(at) : nullptr; });
    std::unordered_map<std::string, int> byName;
    for (size_t i = 1; i < trees.size(); ++i) {
        std::string name = trees[i].name;
        common::StringFacility::toLower(name);
        // The carved table that the image's schema does not name has no
        // name: a state's table of its name is told of as one absent.
        if (trees[i].table && !name.empty())
            byName.emplace(name, static_cast<int>(i));
    }
    for (unsigned n = 1; n <= pages_; ++n) {
        if (kinds_[n] == KIND_FREE && toldTableOf_[n] == NO_TABLE)
            markFreedVersion(trees, byName, toldIndex, n);
    }
    for (size_t slot = 0; slot < superseded_.size(); ++slot) {
        const unsigned version = pages_ + 1 + static_cast<unsigned>(slot);
        const unsigned page = superseded_[slot];
        // An older schema page keeps its b-tree header past the file
        // header, where no other page does: its rows are no table's.
        if (page == SCHEMA_ROOT) {
            kinds_[version] = KIND_NO_RECORDS;
            continue;
        }
        const StateTrees::Placement &placement = stateTrees_.placementOf(version);
        int tree = UNDECIDED;
        if (placement.told == StateTrees::TABLE && absentTold(byName, placement.table, version)) {
            continue;
        } else if (placement.told == StateTrees::TABLE) {
            tree = treeOfState(trees, byName, placement.table);
        } else if (placement.told == StateTrees::UNTOLD) {
            if (untoldVersion(version, page))
                continue;
            tree = supersededTree(trees, owners, version, runsRead);
        }
        const bool carved = tree == UNDECIDED || tree == GONE || (tree >= 0 && trees[static_cast<size_t>(tree)].carved);
        const bool interior = static_cast<uint8_t>(pageAt(version)[0]) == TABLE_INTERIOR && tree >= 0;
        kinds_[version] = !carved ? KIND_NO_RECORDS : interior ? KIND_TABLE_INTERIOR : KIND_FREE;
        const bool told = tree >= 0 && static_cast<size_t>(tree) < toldIndex.size() && trees[static_cast<size_t>(tree)].told;
        if (told)
            toldTableOf_[version] = toldIndex[static_cast<size_t>(tree)];
        if (told && !carved)
            toldKinds_[version] = interior ? KIND_TABLE_INTERIOR : KIND_FREE;
    }
}

void PageMap::markFreedVersion(std::vector<Tree> &trees, const std::unordered_map<std::string, int> &byName,
                               const std::vector<int> &toldIndex, unsigned page)
{
    const StateTrees::Placement &placement = stateTrees_.placementOf(page);
    if (placement.told != StateTrees::TABLE)
        return;
    const int tree = treeOfState(trees, byName, placement.table);
    if (tree == NO_OWNER) {
        kinds_[page] = KIND_NO_RECORDS;
        return;
    }
    if (tree < 0)
        return;
    const Tree &owner = trees[static_cast<size_t>(tree)];
    if (!owner.carved)
        kinds_[page] = KIND_NO_RECORDS;
    if (owner.told && static_cast<size_t>(tree) < toldIndex.size())
        toldTableOf_[page] = toldIndex[static_cast<size_t>(tree)];
    if (owner.told && !owner.carved)
        toldKinds_[page] = KIND_FREE;
}

bool PageMap::absentTold(const std::unordered_map<std::string, int> &byName, const std::string &table,
                         unsigned version)
{
    // A table carved alike that the image's schema does not name (it lives
    // only in frames SQLite does not apply) is told of all the same.
    std::string name = table;
    common::StringFacility::toLower(name);
    if (byName.count(name) != 0 || (sameShapeNames_.count(name) == 0 && name != carvedName_))
        return false;
    const auto told = absentTold_.emplace(name, static_cast<int32_t>(toldNames_.size()));
    if (told.second) {
        toldNames_.push_back(table);
        toldRoots_.push_back(0);
        toldCarved_.push_back(true);
    }
    const bool interior = static_cast<uint8_t>(pageAt(version)[0]) == TABLE_INTERIOR;
    kinds_[version] = interior ? KIND_TABLE_INTERIOR : KIND_FREE;
    toldTableOf_[version] = told.first->second;
    return true;
}

bool PageMap::untoldVersion(unsigned version, unsigned page)
{
    // A version no state's tree reaches and that is no table leaf: kind by
    // its own header, but for a page of a live overflow chain.
    const char *bytes = pageAt(version);
    if (static_cast<uint8_t>(bytes[0]) == TABLE_LEAF)
        return false;
    const bool chain = page >= 1 && page <= pages_ && roles_[page] == ROLE_CHAIN;
    kinds_[version] = chain ? KIND_NO_RECORDS : kindByHeader(bytes, version);
    if (kinds_[version] == KIND_TABLE_LEAF)
        kinds_[version] = KIND_FREE;
    return true;
}

int PageMap::treeOfState(std::vector<Tree> &trees, const std::unordered_map<std::string, int> &byName,
                         const std::string &table) const
{
    std::string name = table;
    common::StringFacility::toLower(name);
    const auto found = byName.find(name);
    if (found != byName.end())
        return found->second;
    // A table the image's schema does not name: carved apart where its
    // state declares the carved table's columns.
    Tree gone;
    gone.sql = stateTrees_.declarationOf(table);
    const unsigned declared = gone.sql.empty() ? 0 : declaredColumns(gone);
    const bool carvedColumns = std::any_of(trees.begin(), trees.end(), [declared](const Tree &tree) {
        return tree.carved && (tree.columns == 0 || declared == 0 || tree.columns == declared);
    });
    return carvedColumns ? GONE : NO_OWNER;
}

int PageMap::supersededTree(std::vector<Tree> &trees, const std::vector<int> &owners, unsigned version,
                            bool &runsRead) const
{
    std::vector<BtreeCell> cells;
    cellsInPointerOrder(pageAt(version), version, usableSize_, headerInBytes(pageAt(version), version), cells);
    unsigned columns = 0;
    for (const BtreeCell &cell : cells)
        columns = std::max(columns, columnsOf(pageAt(version), cell));
    if (cells.empty() || columns == 0)
        return -1;
    std::vector<int> fitting;
    // From 1: the schema table's rows are never carved.
    for (size_t i = 1; i < trees.size(); ++i) {
        Tree &tree = trees[i];
        const unsigned own = tree.columns != 0 ? tree.columns : declaredColumns(tree);
        if (tree.table && (own == 0 || own == columns))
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
    // The versions before it that hold the bytes too, back to the one that
    // wrote them: the first of them that carves them for a table does, else
    // the first that carves them at all, where this one tells no table.
    bool carvedBefore = false;
    for (unsigned earlier = stateTrees_.earlierOf(pageNumber);
         earlier != 0 && std::memcmp(pageAt(earlier) + from, pageAt(pageNumber) + from, to - from) == 0;
         earlier = stateTrees_.earlierOf(earlier)) {
        if (kinds_[earlier] == KIND_NO_RECORDS)
            continue;
        if (toldTableOf_[earlier] != NO_TABLE)
            return true;
        carvedBefore = true;
    }
    return carvedBefore && toldTableOf_[pageNumber] == NO_TABLE;
}

} // namespace sqlite
} // namespace quelt
