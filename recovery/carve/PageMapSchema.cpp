#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SchemaRows.h"
#include "carve/SqliteFacility.h"
#include "common/Incident.h"
#include "common/StringFacility.h"
#include "schema/Table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

// The b-trees that the schema table names, live or dropped. A schema row is
// a table leaf record of five columns:
//
//    type       text: "table", "index", "view" or "trigger"
//    name       text: the object's name
//    tbl_name   text: the table it belongs to
//    rootpage   integer: its b-tree's root page (0 for views and triggers)
//    sql        text: the CREATE statement
//
// When a table is dropped its row is freed: the cell becomes a freeblock
// whose 4-byte header overwrites the cell's first bytes (its payload size,
// its rowid and, after a short rowid, the record's header size and first
// serial type), while the rest of the record stays as it was. Its b-tree's
// pages go to the freelist, still linked as they were.

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// Whether a CREATE TABLE text gives exactly these columns, in this order.
bool hasColumns(const std::string &createTable, const std::vector<std::string> &columnNames)
{
    common::Incident incident;
    std::unique_ptr<schema::Table> table(schema::Table::parse(createTable, incident));
    if (!table || !incident.succeeded() || columnNames.empty() || table->getFieldNum() != columnNames.size())
        return false;
    for (uint32_t i = 0; i < table->getFieldNum(); ++i) {
        if (!common::StringFacility::caseInsensitiveCompare(table->getFieldByFieldIndex(i, incident).getFieldName(),
                                                            columnNames[i]))
            return false;
    }
    return true;
}

} // namespace

void PageMap::findTrees(const std::string &tableName, const std::vector<std::string> &sameShapeTables,
                        std::vector<Tree> &trees) const
{
    Tree schema;
    schema.root = SCHEMA_ROOT;
    schema.table = true;
    // No CREATE text declares it: its rows have five columns.
    schema.declared = static_cast<int>(SchemaRows::COLUMNS);
    trees.push_back(schema);
    bool tableFound = false;
    // Looked up by lower-case name: an account has tens of thousands of
    // same-shape tables, and the schema a row for each.
    std::unordered_set<std::string> sameShape;
    for (std::string sameShapeName : sameShapeTables) {
        common::StringFacility::toLower(sameShapeName);
        sameShape.insert(std::move(sameShapeName));
    }
    auto carved = [&](std::string name) {
        if (common::StringFacility::caseInsensitiveCompare(name, tableName)) {
            bool first = !tableFound;
            tableFound = true;
            return first;
        }
        common::StringFacility::toLower(name);
        return sameShape.count(name) != 0;
    };
    const std::vector<SchemaRow> rows = SchemaRows::walk(
        pages_, usableSize_, [this](unsigned n) { return pageAt(n); },
        [this](unsigned n) { return kinds_[n] == KIND_FREE; });
    for (const SchemaRow &row : rows) {
        Tree tree;
        tree.name = row.name;
        tree.root = row.root;
        tree.table = row.type == "table";
        tree.carved = tree.table && carved(row.name);
        if (row.sqlBytes != 0) {
            tree.sqlPage = row.page;
            tree.sqlAt = row.sqlAt;
            tree.sqlBytes = row.sqlBytes;
        } else {
            tree.sql = row.sql;
        }
        trees.push_back(tree);
    }
}

void PageMap::findDroppedTables(const std::vector<unsigned> &schemaPages, const std::string &tableName,
                                const std::vector<std::string> &sameShapeTables,
                                const std::vector<std::string> &columnNames, std::vector<Tree> &dropped) const
{
    // A freed schema record keeps its values and all but its first serial
    // type or two: the cell head that a freeblock header overwrites may
    // reach the type of "table". From the name's serial type on it reads:
    // the name's, the same for tbl_name, the root page's (one to four
    // bytes) and the text's; then the values "table", the name twice, the
    // root page and the CREATE TABLE text.
    const long long MIN_NAME_TYPE = 15; // a name of at least one byte
    const char CREATE[] = "create";
    const unsigned CREATE_BYTES = sizeof CREATE - 1;
    auto named = [&](const std::string &name) {
        if (common::StringFacility::caseInsensitiveCompare(name, tableName))
            return true;
        return std::any_of(sameShapeTables.begin(), sameShapeTables.end(), [&](const std::string &other) {
            return common::StringFacility::caseInsensitiveCompare(name, other);
        });
    };
    std::vector<BtreeCell> cells;
    for (unsigned n : schemaPages) {
        const char *page = pageAt(n);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
        liveCells(page, n, usableSize_, cells);
        size_t cell = 0;
        for (unsigned offset = cellPointersEnd(page, n, usableSize_); offset < usableSize_; ++offset) {
            while (cell < cells.size() && cells[cell].end <= offset)
                ++cell;
            if (cell < cells.size() && cells[cell].start <= offset) {
                offset = cells[cell].end - 1;
                continue;
            }
            if (bytes[offset] < MIN_NAME_TYPE || bytes[offset] % 2 == 0)
                continue;
            long long types[3] = {0, 0, 0}; // name, tbl_name, root page; then the text
            long long textType = 0;
            unsigned at = offset;
            unsigned used = 0;
            bool readable = true;
            for (long long *type : {&types[0], &types[1], &types[2], &textType}) {
                readable = readable && varintAt(bytes, at, usableSize_, *type, used);
                at += readable ? used : 0;
            }
            if (!readable || types[0] < MIN_NAME_TYPE || types[0] % 2 == 0 || types[1] != types[0] || types[2] < 1
                || types[2] > 4 || textType < 13 + 2 * static_cast<long long>(CREATE_BYTES) || textType % 2 == 0)
                continue;
            unsigned long long nameBytes = static_cast<unsigned long long>(types[0] - 13) / 2;
            unsigned long long rootAt = at + 5 + 2 * nameBytes;
            unsigned long long textAt = rootAt + static_cast<unsigned long long>(types[2]);
            if (textAt + CREATE_BYTES > usableSize_ || std::memcmp(page + at, "table", 5) != 0
                || std::memcmp(page + at + 5, page + at + 5 + nameBytes, nameBytes) != 0)
                continue;
            std::string create(page + textAt, CREATE_BYTES);
            if (!common::StringFacility::caseInsensitiveCompare(create, CREATE))
                continue;
            unsigned long long root = 0;
            for (unsigned long long i = rootAt; i < textAt; ++i)
                root = (root << 8) | bytes[i];
            if (root < 2 || root > pages_)
                continue;
            Tree tree;
            tree.name.assign(page + at + 5, nameBytes);
            tree.root = static_cast<unsigned>(root);
            tree.table = true;
            unsigned long long textBytes = static_cast<unsigned long long>(textType - 13) / 2;
            if (textAt + textBytes <= usableSize_) {
                tree.sqlPage = n;
                tree.sqlAt = static_cast<unsigned>(textAt);
                tree.sqlBytes = static_cast<unsigned>(textBytes);
            }
            tree.carved = named(tree.name)
                || (!sameShapeTables.empty() && tree.sqlBytes != 0
                    && hasColumns(std::string(page + textAt, textBytes), columnNames));
            dropped.push_back(tree);
        }
    }
}

void PageMap::markDropped(std::vector<Tree> &dropped, const std::vector<int> &owners)
{
    // Each dropped table reaches, from its old root, the freed pages that no
    // live tree claims. A page that only tables of other names reach holds
    // none of the carved table's rows (but a leaf of rows of another column
    // count than such a table declares, which a damaged old root names);
    // what several tables reach stays open.
    const uint8_t CARVED = 1;
    const uint8_t OTHER = 2;
    std::vector<uint8_t> reachedBy(kinds_.size(), 0);
    std::vector<unsigned> seen(kinds_.size(), 0);
    std::vector<unsigned> pending;
    std::vector<BtreeCell> cells;
    unsigned stamp = 0;
    for (Tree &tree : dropped) {
        ++stamp;
        pending.assign(1, tree.root);
        while (!pending.empty()) {
            unsigned n = pending.back();
            pending.pop_back();
            if (n < 2 || n > pages_ || seen[n] == stamp || kinds_[n] != KIND_FREE || owners[n] != NO_OWNER)
                continue;
            seen[n] = stamp;
            const char *page = pageAt(n);
            const bool leaf = flagOf(page, n) == TABLE_LEAF;
            const unsigned declared = !tree.carved && leaf ? declaredColumns(tree) : 0;
            const bool othersRows = declared != 0 && leafCells(page, n, usableSize_, cells) && !cells.empty()
                && columnsOf(page, cells.front()) != declared;
            if (!othersRows)
                reachedBy[n] |= tree.carved ? CARVED : OTHER;
            if (flagOf(page, n) != TABLE_INTERIOR)
                continue;
            liveCells(page, n, usableSize_, cells);
            const std::vector<unsigned> children = childrenOf(page, n, cells);
            pending.insert(pending.end(), children.begin(), children.end());
        }
    }
    for (size_t n = 1; n < kinds_.size(); ++n) {
        if (reachedBy[n] == OTHER)
            kinds_[n] = KIND_NO_RECORDS;
    }
}

void PageMap::markTakenOverRows(std::vector<Tree> &dropped, const std::vector<int> &owners,
                                const std::vector<Tree> &trees, unsigned columns)
{
    // A dropped table's pages are reached from its old root, which the next
    // table made usually takes first. When the carved table took it, the
    // dropped table's freed leaves are told from the carved table's own only
    // by their rowids: where all of a leaf's lie on one side of the carved
    // table's live rowids, that side is the dropped table's. Where they
    // interleave, nothing tells the two tables' rows apart. (The dropped
    // table's CREATE TABLE often lost its tail to the next table's; when it
    // can be read, it must give the carved table's column count.)
    droppedBelow_ = droppedAbove_ = false;
    bool takenOver = std::any_of(dropped.begin(), dropped.end(), [&](Tree &tree) {
        int owner = owners[tree.root];
        if (tree.carved || owner < 0 || !trees[static_cast<size_t>(owner)].carved)
            return false;
        unsigned declared = declaredColumns(tree);
        return declared == 0 || columns == 0 || declared == columns;
    });
    if (!takenOver || liveLow_ > liveHigh_)
        return;
    std::vector<BtreeCell> cells;
    for (unsigned n = 2; n <= pages_; ++n) {
        if (kinds_[n] != KIND_FREE || !leafCells(pageAt(n), n, usableSize_, cells) || cells.empty()
            || (columns != 0 && columnsOf(pageAt(n), cells.front()) != columns))
            continue;
        auto rowids = std::minmax_element(cells.begin(), cells.end(),
                                          [](const BtreeCell &a, const BtreeCell &b) { return a.rowid < b.rowid; });
        bool below = rowids.second->rowid < liveLow_;
        bool above = rowids.first->rowid > liveHigh_;
        if (below || above)
            kinds_[n] = KIND_NO_RECORDS;
        droppedBelow_ = droppedBelow_ || below;
        droppedAbove_ = droppedAbove_ || above;
    }
}

} // namespace sqlite
} // namespace quelt
