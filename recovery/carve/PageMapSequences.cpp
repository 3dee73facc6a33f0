#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"

#include <algorithm>
#include <iterator>
#include <string>

// A table's root page that another table's schema row names too, or that
// another tree's pointer reaches, while a tree of the table's columns lies
// where nothing reaches it: the table's root page number may be damaged,
// its rows in that tree, or the other's claim. Their columns do not tell,
// and an app's tables of one shape all number their rows from 1; what does
// is sqlite_sequence, where SQLite keeps the highest rowid an AUTOINCREMENT
// table ever took:
//
//    sqlite_sequence(name, seq)    one row per AUTOINCREMENT table
//
// No such table holds a rowid above its seq, so of the two ways of giving
// the two trees to the two claimers, one may put a tree's last rowid above
// its table's seq: the other is taken. Nor is a tree the one that a
// damaged pointer of the other's named where the root now lies unless its
// leaves lie as deep as the root's: a b-tree's leaves lie at one depth.
// Where both ways hold, the file does not tell whose rows the two pages
// hold: the root is in doubt, neither tree's, and its rows and the top's
// are kept as rows of no table.

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

const char SEQUENCE_TABLE[] = "sqlite_sequence";
const unsigned SEQUENCE_COLUMNS = 2;
// Serial types 8 and 9 are the integers 0 and 1, stored in no byte.
const long long ZERO_TYPE = 8;
const long long ONE_TYPE = 9;

// The integer of serial type `type` at bytes (of `length` bytes, at most 8),
// big-endian and signed.
long long integerAt(const unsigned char *bytes, unsigned long long length, long long type)
{
    if (type == ZERO_TYPE || type == ONE_TYPE)
        return type - ZERO_TYPE;
    unsigned long long value = bytes[0] & 0x80 ? ~0ULL : 0;
    for (unsigned long long i = 0; i < length; ++i)
        value = (value << 8) | bytes[i];
    return static_cast<long long>(value);
}

} // namespace

bool PageMap::sequenceRow(const char *page, const BtreeCell &cell, std::string &name, long long &seq) const
{
    if (cell.overflowBytes != 0)
        return false;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    const unsigned end = cell.recordEnd;
    long long value = 0;
    unsigned used = 0;
    unsigned at = cell.start;
    // The payload size and the rowid.
    for (int skipped = 0; skipped < 2; ++skipped) {
        if (!varintAt(bytes, at, end, value, used))
            return false;
        at += used;
    }
    const unsigned recordAt = at;
    long long headerSize = 0;
    long long types[SEQUENCE_COLUMNS] = {0, 0};
    if (!varintAt(bytes, at, end, headerSize, used))
        return false;
    at += used;
    for (long long &type : types) {
        if (!varintAt(bytes, at, end, type, used))
            return false;
        at += used;
    }
    unsigned long long nameBytes = 0;
    unsigned long long seqBytes = 0;
    if (at != recordAt + static_cast<unsigned long long>(headerSize) || !SqliteFacility::isFieldTypeText(types[0])
        || !SqliteFacility::isFieldTypeInteger(types[1]) || !SqliteFacility::valueLength(types[0], nameBytes)
        || !SqliteFacility::valueLength(types[1], seqBytes) || nameBytes + seqBytes > end - at)
        return false;
    name.assign(page + at, nameBytes);
    common::StringFacility::toLower(name);
    seq = integerAt(bytes + at + nameBytes, seqBytes, types[1]);
    return true;
}

std::unordered_map<std::string, long long> PageMap::autoincrementCeilings(const std::vector<Tree> &trees) const
{
    std::unordered_map<std::string, long long> ceilings;
    const auto sequence = std::find_if(trees.begin() + 1, trees.end(), [](const Tree &tree) {
        return tree.table && common::StringFacility::caseInsensitiveCompare(tree.name, SEQUENCE_TABLE);
    });
    if (sequence == trees.end())
        return ceilings;
    // Its pages from its root, each once.
    std::vector<unsigned> pending{sequence->top != 0 ? sequence->top : sequence->root};
    std::vector<bool> seen(static_cast<size_t>(pages_) + 1, false);
    std::vector<BtreeCell> cells;
    while (!pending.empty()) {
        const unsigned n = pending.back();
        pending.pop_back();
        if (n < 1 || n > pages_ || seen[n])
            continue;
        seen[n] = true;
        const char *page = pageAt(n);
        const BtreeHeader header = headerOf(n);
        if (header.flag == TABLE_INTERIOR) {
            walkCells(page, n, header, cells);
            const std::vector<unsigned> children = childrenOf(page, n, cells);
            pending.insert(pending.end(), children.begin(), children.end());
            continue;
        }
        if (header.flag != TABLE_LEAF || !walkLeafCells(page, n, header, cells))
            continue;
        std::string name;
        long long seq = 0;
        for (const BtreeCell &cell : cells) {
            if (sequenceRow(page, cell, name, seq))
                ceilings.emplace(name, seq);
        }
    }
    return ceilings;
}

bool PageMap::lastRowid(unsigned top, long long &rowid, size_t &levels) const
{
    // Down the right children, at most as deep as SQLite reads.
    std::vector<BtreeCell> cells;
    unsigned n = top;
    for (levels = 1; levels <= CURSOR_DEPTH && n >= 1 && n <= pages_; ++levels) {
        const char *page = pageAt(n);
        const BtreeHeader header = headerOf(n);
        if (header.flag == TABLE_LEAF) {
            if (!walkLeafCells(page, n, header, cells) || cells.empty())
                return false;
            rowid = cells.back().rowid;
            return true;
        }
        if (header.flag != TABLE_INTERIOR)
            return false;
        n = SqliteFacility::readBe32(page + headerOffset(n) + RIGHT_CHILD);
    }
    return false;
}

bool PageMap::giveContestedRootTops(std::vector<Tree> &trees, const Walk &walk,
                                    const std::vector<unsigned> &tops) const
{
    // Who else claims each table's root: a table naming it too, or a tree
    // whose pointer reaches it.
    std::unordered_map<unsigned, std::vector<int>> claimers;
    for (size_t i = 1; i < trees.size(); ++i) {
        if (trees[i].table && trees[i].root >= 1 && trees[i].root <= pages_)
            claimers[trees[i].root].push_back(static_cast<int>(i));
    }
    auto reached = [&](unsigned page, int tree, unsigned parent) {
        auto named = claimers.find(page);
        if (parent != 0 && tree > SCHEMA_TREE && named != claimers.end()
            && std::find(named->second.begin(), named->second.end(), tree) == named->second.end())
            named->second.push_back(tree);
    };
    for (unsigned n = 1; n <= pages_; ++n)
        reached(n, walk.owners[n], walk.parents[n]);
    for (const Claim &claim : walk.later)
        reached(claim.page, claim.tree, claim.parent);
    std::vector<unsigned> unclaimed;
    std::copy_if(tops.begin(), tops.end(), std::back_inserter(unclaimed), [&trees](unsigned top) {
        return std::none_of(trees.begin(), trees.end(), [top](const Tree &tree) { return tree.top == top; });
    });
    std::unordered_map<std::string, long long> ceilings;
    bool ceilingsRead = false;
    bool found = false;
    for (size_t i = 1; i < trees.size(); ++i) {
        Tree &tree = trees[i];
        const auto named = claimers.find(tree.root);
        if (!tree.table || tree.top != 0 || named == claimers.end() || named->second.size() != 2)
            continue;
        const Tree &other = trees[static_cast<size_t>(named->second[0] == static_cast<int>(i) ? named->second[1]
                                                                                              : named->second[0])];
        const unsigned columns = declaredColumns(tree);
        if (columns == 0 || firstLeafColumns(tree.root) != columns)
            continue;
        std::vector<unsigned> fitting;
        std::copy_if(unclaimed.begin(), unclaimed.end(), std::back_inserter(fitting),
                     [&](unsigned top) { return firstLeafColumns(top) == columns; });
        long long rootLast = 0;
        long long topLast = 0;
        size_t rootLevels = 0;
        size_t topLevels = 0;
        if (fitting.size() != 1 || !lastRowid(tree.root, rootLast, rootLevels)
            || !lastRowid(fitting.front(), topLast, topLevels))
            continue;
        if (!ceilingsRead) {
            ceilings = autoincrementCeilings(trees);
            ceilingsRead = true;
        }
        auto under = [&ceilings](const Tree &table, long long last) {
            std::string name = table.name;
            common::StringFacility::toLower(name);
            const auto ceiling = ceilings.find(name);
            return ceiling != ceilings.end() && last <= ceiling->second;
        };
        // This table's root number damaged, or the other's claim of it: a
        // pointer of the other's that named the top, whose leaves then lay
        // at the depth of the root's.
        const bool pointer = other.root != tree.root;
        const bool astray = under(tree, topLast) && under(other, rootLast);
        const bool otherAstray =
            under(other, topLast) && under(tree, rootLast) && (!pointer || topLevels == rootLevels);
        tree.rootInDoubt = astray && otherAstray;
        if (!astray || otherAstray)
            continue;
        tree.top = fitting.front();
        unclaimed.erase(std::find(unclaimed.begin(), unclaimed.end(), fitting.front()));
        found = true;
    }
    return found;
}

} // namespace sqlite
} // namespace quelt
