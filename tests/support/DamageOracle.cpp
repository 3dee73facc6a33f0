#include "DamageOracle.h"

#include "TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace testsupport {

namespace {

const unsigned SCHEMA_ROOT = 1;
// The bytes of a deleted record around its text: before it the record
// header, the values before the text and what is left of the cell's
// header; after it the last values and an overflow page's number.
const size_t RECORD_LEAD = 24;
const size_t RECORD_TAIL = 8;
// How much of an unknown text a fault shows.
const size_t TEXT_SHOWN = 24;

bool identifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

DamageOracle::DamageOracle(const std::string &path) : undamaged_(readFile(path)), roots_{SCHEMA_ROOT}
{
    sqliteRead(path, "SELECT name, rootpage, type, tbl_name FROM sqlite_master WHERE type IN ('table', 'index') "
                     "AND rootpage > 0",
               [this](sqlite3_stmt *row) {
                   const unsigned root = static_cast<unsigned>(columnInteger(row, 1));
                   if (columnText(row, 2) == "table") {
                       roots_.push_back(root);
                       rootOf_.emplace(columnText(row, 0), root);
                   } else {
                       indexRootOf_.emplace(columnText(row, 0), root);
                       indexesOf_[columnText(row, 3)].push_back(columnText(row, 0));
                   }
               });
    const FileStructure structure(undamaged_);
    structural_ = structure.structuralBytes(roots_);
    for (unsigned page : structure.treePages(SCHEMA_ROOT)) {
        const size_t start = static_cast<size_t>(page - 1) * structure.pageSize();
        schemaSpans_.emplace_back(start, start + structure.pageSize());
    }
    for (const std::vector<FileStructure::Byte> &bytes : {structural_, treeBytesOf(indexNames())}) {
        for (const FileStructure::Byte &byte : bytes)
            kindAt_[byte.offset] = byte.kind;
    }
}

DamageOracle::DamageOracle(std::string undamaged, std::vector<FileStructure::Byte> structural)
    : undamaged_(std::move(undamaged)), structural_(std::move(structural))
{
    for (const FileStructure::Byte &byte : structural_)
        kindAt_[byte.offset] = byte.kind;
}

std::vector<FileStructure::Byte> DamageOracle::treeBytesOf(const std::vector<std::string> &trees) const
{
    std::vector<unsigned> tables, indexes;
    for (const std::string &name : trees) {
        const auto table = rootOf_.find(name);
        const auto index = indexRootOf_.find(name);
        if (table != rootOf_.end())
            tables.push_back(table->second);
        else if (index != indexRootOf_.end())
            indexes.push_back(index->second);
    }
    return FileStructure(undamaged_).treeBytes(tables, indexes);
}

std::vector<std::string> DamageOracle::withIndexes(const std::vector<std::string> &tables) const
{
    std::vector<std::string> trees;
    for (const std::string &table : tables) {
        trees.push_back(table);
        const auto indexes = indexesOf_.find(table);
        if (indexes != indexesOf_.end())
            trees.insert(trees.end(), indexes->second.begin(), indexes->second.end());
    }
    return trees;
}

std::vector<std::string> DamageOracle::indexNames() const
{
    std::vector<std::string> names;
    for (const auto &index : indexRootOf_)
        names.push_back(index.first);
    return names;
}

std::vector<unsigned> DamageOracle::treePagesOf(const std::string &tree) const
{
    const auto table = rootOf_.find(tree);
    const auto index = indexRootOf_.find(tree);
    if (table != rootOf_.end())
        return FileStructure(undamaged_).treePages(table->second);
    return index == indexRootOf_.end() ? std::vector<unsigned>() : FileStructure(undamaged_).treePages(index->second, true);
}

size_t DamageOracle::treeOf(unsigned root) const
{
    return static_cast<size_t>(std::find(roots_.begin(), roots_.end(), root) - roots_.begin());
}

std::vector<Fault> DamageOracle::faults(const std::string &damaged, const std::string &folder) const
{
    const Change change = changeOf(damaged, folder);
    std::vector<Fault> found = judge(damaged, change, folder);
    for (Fault &fault : found)
        fault.kind = kindOf(change);
    return found;
}

DamageOracle::Change DamageOracle::changeOf(const std::string &damaged, const std::string &folder) const
{
    Change change;
    for (size_t at = 0; at < damaged.size() || at < undamaged_.size(); ++at) {
        if (at >= damaged.size() || at >= undamaged_.size() || damaged[at] != undamaged_[at])
            change.changedAt.push_back(at);
    }
    if (roots_.empty())
        return change;
    const FileStructure structure(damaged);
    change.treesOf.resize(structure.pages() + 1);
    change.free.resize(structure.pages() + 1, false);
    const std::vector<unsigned> roots = schemaChanged(change) ? rootsRead(damaged, structure, folder) : roots_;
    for (size_t tree = 0; tree < roots.size(); ++tree) {
        for (unsigned page : structure.treePages(roots[tree]))
            change.treesOf[page].push_back(tree);
    }
    for (unsigned page : structure.freelistPages())
        change.free[page] = true;
    return change;
}

bool DamageOracle::schemaChanged(const Change &change) const
{
    return std::any_of(schemaSpans_.begin(), schemaSpans_.end(),
                       [&](const std::pair<size_t, size_t> &span) { return change.changed(span.first, span.second); });
}

std::vector<unsigned> DamageOracle::rootsRead(const std::string &damaged, const FileStructure &structure,
                                              const std::string &folder) const
{
    std::vector<unsigned> roots = roots_;
    const std::string path = folder + "/schema-read.sqlite";
    writeFile(path, damaged);
    sqliteRead(path, "SELECT name, rootpage FROM sqlite_master WHERE type = 'table' AND rootpage > 0",
               [&](sqlite3_stmt *row) {
                   const auto table = rootOf_.find(columnText(row, 0));
                   const long long root = columnInteger(row, 1);
                   if (table != rootOf_.end() && root <= structure.pages() && structure.tableLeaf(table->second)
                       && structure.tableLeaf(static_cast<unsigned>(root)))
                       roots[treeOf(table->second)] = static_cast<unsigned>(root);
               });
    std::remove(path.c_str());
    return roots;
}

std::string DamageOracle::kindOf(const Change &change) const
{
    for (size_t at : change.changedAt) {
        const auto kind = kindAt_.find(at);
        if (kind != kindAt_.end())
            return kind->second;
    }
    return change.changedAt.empty() ? "no damage" : "no structural byte";
}

bool DamageOracle::Change::changed(size_t from, size_t to) const
{
    const auto at = std::lower_bound(changedAt.begin(), changedAt.end(), from);
    return at != changedAt.end() && *at < to;
}

bool DamageOracle::Change::reachedByAlone(unsigned page, size_t tree) const
{
    return page < treesOf.size() && treesOf[page].size() == 1 && treesOf[page].front() == tree;
}

std::string printable(const std::string &text)
{
    std::string shown;
    for (size_t i = 0; i < text.size() && i < TEXT_SHOWN; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += c >= ' ' && c < 0x7F && c != '"' ? static_cast<char>(c) : '?';
    }
    return "\"" + shown + (text.size() > TEXT_SHOWN ? "...\"" : "\"");
}

size_t missing(std::vector<std::string> of, std::vector<std::string> in)
{
    std::sort(of.begin(), of.end());
    std::sort(in.begin(), in.end());
    std::vector<std::string> left;
    std::set_difference(of.begin(), of.end(), in.begin(), in.end(), std::back_inserter(left));
    return left.size();
}

std::vector<std::pair<size_t, size_t>> recordPlaces(const std::string &file, const std::string &text)
{
    std::vector<std::pair<size_t, size_t>> places;
    for (size_t at = file.find(text); !text.empty() && at != std::string::npos; at = file.find(text, at + 1))
        places.push_back({at > RECORD_LEAD ? at - RECORD_LEAD : 0, at + text.size() + RECORD_TAIL});
    return places;
}

bool namesTable(const std::string &said, const std::string &table)
{
    for (size_t at = 0; at + table.size() <= said.size(); ++at) {
        const bool alone = (at == 0 || !identifierChar(said[at - 1]))
                           && (at + table.size() == said.size() || !identifierChar(said[at + table.size()]));
        if (alone && std::equal(table.begin(), table.end(), said.begin() + static_cast<long>(at),
                                [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return true;
    }
    return false;
}

void sqliteRead(sqlite3 *db, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            row(statement);
    }
    sqlite3_finalize(statement);
}

void sqliteRead(const std::string &path, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK)
        sqliteRead(db, sql, row);
    sqlite3_close(db);
}

std::vector<Fault> failureFaults(const std::string &path, const std::string &said)
{
    sqlite3 *db = nullptr;
    bool schemaRead = false;
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK)
        schemaRead = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!schemaRead && !said.empty())
        return {};
    return {{Fault::FAILED, "no result: " + said}};
}

std::string columnText(sqlite3_stmt *row, int column)
{
    const void *bytes = sqlite3_column_blob(row, column);
    return bytes ? std::string(static_cast<const char *>(bytes), static_cast<size_t>(sqlite3_column_bytes(row, column)))
                 : std::string();
}

bool isNull(sqlite3_stmt *row, int column)
{
    return sqlite3_column_type(row, column) == SQLITE_NULL;
}

long long columnInteger(sqlite3_stmt *row, int column)
{
    return sqlite3_column_int64(row, column);
}

void oracleFixtureFails(const std::string &oracle, const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", oracle.c_str(), what.c_str());
    std::abort();
}

} // namespace testsupport
