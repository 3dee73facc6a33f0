#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"

#include <algorithm>
#include <map>

// Two tables of one shape whose schema rows name one root page: one row's
// root page number is damaged, and the table it belongs to lies in a tree
// that nothing reaches. Their columns do not tell them apart, and an app's
// tables of one shape all number their rows from 1; what does is
// sqlite_sequence, where SQLite keeps the highest rowid an AUTOINCREMENT
// table ever took:
//
//    sqlite_sequence(name, seq)    one row per AUTOINCREMENT table
//
// No such table holds a rowid above its seq, so of the two ways of giving
// the two trees to the two tables, one may keep a tree's last rowid above
// its table's seq: the other is taken.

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
            for (const BtreeCell &cell : cells)
                pending.push_back(SqliteFacility::readBe32(page + cell.start));
            pending.push_back(SqliteFacility::readBe32(page + headerOffset(n) + RIGHT_CHILD));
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

bool PageMap::lastRowid(unsigned top, long long &rowid) const
{
    // Down the right children, at most as deep as SQLite reads.
    std::vector<BtreeCell> cells;
    unsigned n = top;
    for (size_t depth = 0; depth < CURSOR_DEPTH && n >= 1 && n <= pages_; ++depth) {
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

bool PageMap::giveSharedRootTops(std::vector<Tree> &trees, const std::vector<unsigned> &tops) const
{
    std::map<unsigned, std::vector<size_t>> byRoot;
    for (size_t i = 1; i < trees.size(); ++i) {
        if (trees[i].table && trees[i].top == 0 && trees[i].root >= 1 && trees[i].root <= pages_)
            byRoot[trees[i].root].push_back(i);
    }
    std::vector<unsigned> unclaimed;
    std::copy_if(tops.begin(), tops.end(), std::back_inserter(unclaimed), [&trees](unsigned top) {
        return std::none_of(trees.begin(), trees.end(), [top](const Tree &tree) { return tree.top == top; });
    });
    std::unordered_map<std::string, long long> ceilings;
    bool ceilingsRead = false;
    bool found = false;
    for (const auto &named : byRoot) {
        if (named.second.size() != 2)
            continue;
        Tree &first = trees[named.second[0]];
        Tree &second = trees[named.second[1]];
        const unsigned columns = declaredColumns(first);
        if (columns == 0 || declaredColumns(second) != columns || firstLeafColumns(named.first) != columns)
            continue;
        std::vector<unsigned> fitting;
        std::copy_if(unclaimed.begin(), unclaimed.end(), std::back_inserter(fitting),
                     [&](unsigned top) { return firstLeafColumns(top) == columns; });
        long long rootLast = 0;
        long long topLast = 0;
        if (fitting.size() != 1 || !lastRowid(named.first, rootLast) || !lastRowid(fitting.front(), topLast))
            continue;
        if (!ceilingsRead) {
            ceilings = autoincrementCeilings(trees);
            ceilingsRead = true;
        }
        auto under = [&ceilings](const Tree &tree, long long last) {
            std::string name = tree.name;
            common::StringFacility::toLower(name);
            const auto ceiling = ceilings.find(name);
            return ceiling != ceilings.end() && last <= ceiling->second;
        };
        const bool firstAstray = under(first, topLast) && under(second, rootLast);
        const bool secondAstray = under(second, topLast) && under(first, rootLast);
        if (firstAstray == secondAstray)
            continue;
        (firstAstray ? first : second).top = fitting.front();
        unclaimed.erase(std::find(unclaimed.begin(), unclaimed.end(), fitting.front()));
        found = true;
    }
    return found;
}

} // namespace sqlite
} // namespace quelt
