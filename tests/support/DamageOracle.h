#ifndef LOOMFIX_TESTS_DAMAGEORACLE_H
#define LOOMFIX_TESTS_DAMAGEORACLE_H

#include "FileStructure.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace testsupport {

// A fault of a reader's recovery of a damaged database file, against what
// the undamaged file holds and what SQLite itself reads of the damaged one.
// A row's place is where the reader shows it: a chat, a conversation with
// its person, the contact list.
struct Fault {
    enum Check : char {
        // A row shown live where it is no live row, or a live row shown
        // twice there.
        WRONG_LIVE = 'a',
        // A live row shown as deleted.
        LIVE_AS_DELETED = 'b',
        // A live row whose cell is whole, not shown live in its place (or,
        // for a reader that has one, among its lost rows with its table
        // named, unless only its own tree reaches its page and the freelist
        // does not list it).
        LIVE_LOST = 'c',
        // A deleted row that the undamaged file gives no longer recovered,
        // or shown in another place.
        DELETED_LOST = 'd',
        // A table whose rows depart from SQLite's read, or whose pages the
        // freelist lists, not named in what the reader says.
        UNNAMED = 'e',
        // No result.
        FAILED = 'f',
        // A deleted row shown more than once: the same record read from
        // several versions of its page.
        DELETED_TWICE = 'g',
    };
    Fault(Check check, std::string description, std::string kind = "")
        : check(check), description(std::move(description)), kind(std::move(kind))
    {
    }

    Check check;
    std::string description;
    // The kind of the first structural byte that the damage changed.
    std::string kind;
};

// Judges a reader's recovery of damaged copies of one database file: the
// damage is told by the bytes that differ from the undamaged file, and by
// how the damaged file's b-trees and freelist read.
class DamageOracle {
public:
    virtual ~DamageOracle() = default;

    const std::string &undamaged() const { return undamaged_; }
    // The bytes the undamaged file's structure rests on: of its file header,
    // its freelist and the b-trees of every table of its schema (of a file
    // that is no database, those its oracle gives).
    const std::vector<FileStructure::Byte> &structuralBytes() const { return structural_; }
    // The structural bytes of the undamaged file's b-trees named, of tables
    // or of indexes, alone.
    std::vector<FileStructure::Byte> treeBytesOf(const std::vector<std::string> &trees) const;
    // The tables named, each followed by the names of its indexes.
    std::vector<std::string> withIndexes(const std::vector<std::string> &tables) const;
    // The pages of a table's or an index's b-tree in the undamaged file;
    // none for a name of neither.
    std::vector<unsigned> treePagesOf(const std::string &tree) const;
    // The faults of the reader's recovery of damaged, run in folder
    // (absolute, of this run alone), each with the kind of the damage.
    std::vector<Fault> faults(const std::string &damaged, const std::string &folder) const;
    // What the reader says of damaged, run in folder.
    virtual std::string said(const std::string &damaged, const std::string &folder) const = 0;

    // What one damaged file changes, and how its trees and freelist read.
    struct Change {
        // The offsets whose bytes differ from the undamaged file's, ascending.
        std::vector<size_t> changedAt;
        // By page: the trees (positions in roots()) that reach it by child
        // pointers, and whether the freelist lists it. A tree is reached
        // from its undamaged root, but for a single leaf whose root number,
        // as SQLite reads the damaged schema, names another leaf: then
        // from that leaf, as nothing tells which of the two is the table's.
        std::vector<std::vector<size_t>> treesOf;
        std::vector<bool> free;

        // Whether a byte of [from, to) changed.
        bool changed(size_t from, size_t to) const;
        bool changed(const FileStructure::Cell &cell) const { return changed(cell.start, cell.end); }
        bool listedFree(unsigned page) const { return page < free.size() && free[page]; }
        // Whether the tree is the only one that reaches the page.
        bool reachedByAlone(unsigned page, size_t tree) const;
    };

protected:
    // Reads the file at path: its bytes and the roots of its schema's tables.
    explicit DamageOracle(const std::string &path);
    // A file that is no database (a write-ahead log, say): its bytes and its
    // structural bytes; no tree is read of it.
    DamageOracle(std::string undamaged, std::vector<FileStructure::Byte> structural);

    // The roots of the schema's tables, page 1's first; and which of them a
    // table's is.
    const std::vector<unsigned> &roots() const { return roots_; }
    size_t treeOf(unsigned root) const;
    // The faults of the reader's recovery of damaged.
    virtual std::vector<Fault> judge(const std::string &damaged, const Change &change,
                                     const std::string &folder) const = 0;

private:
    Change changeOf(const std::string &damaged, const std::string &folder) const;
    // Whether a byte of the undamaged schema's pages (the file header's
    // among them) changed: else the damaged file's roots are the undamaged.
    bool schemaChanged(const Change &change) const;
    // The roots the damaged file's trees are reached from (see treesOf).
    std::vector<unsigned> rootsRead(const std::string &damaged, const FileStructure &structure,
                                    const std::string &folder) const;
    std::vector<std::string> indexNames() const;
    std::string kindOf(const Change &change) const;

    std::string undamaged_;
    std::vector<FileStructure::Byte> structural_;
    std::vector<unsigned> roots_;
    std::map<std::string, unsigned> rootOf_;
    // The byte spans [start, end) of the undamaged schema's pages.
    std::vector<std::pair<size_t, size_t>> schemaSpans_;
    // The indexes' roots by name, and the names of each table's indexes.
    std::map<std::string, unsigned> indexRootOf_;
    std::map<std::string, std::vector<std::string>> indexesOf_;
    // The kinds of the structural bytes by offset.
    std::map<size_t, std::string> kindAt_;
};

// The faults of a reader that gives no result for the damaged file at path,
// saying `said`: none where SQLite refuses the file too and the reader says
// why, else a failure.
std::vector<Fault> failureFaults(const std::string &path, const std::string &said);
// A text as a fault shows it: quoted, its first characters only.
std::string printable(const std::string &text);
// The number of values of one list not matched by an equal value of the
// other: those of `of` missing from `in`.
size_t missing(std::vector<std::string> of, std::vector<std::string> in);
// Where a deleted record's text lies in a file: each place (start, end)
// with the bytes of its record around it.
std::vector<std::pair<size_t, size_t>> recordPlaces(const std::string &file, const std::string &text);
// Whether what a reader says names a table: its name as a whole
// identifier, in any case.
bool namesTable(const std::string &said, const std::string &table);
// SQLite's read of a query, each row handed to row, up to where it fails:
// on a connection, or on the file at path (read-only, immutable).
void sqliteRead(sqlite3 *db, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row);
void sqliteRead(const std::string &path, const std::string &sql, const std::function<void(sqlite3_stmt *)> &row);
// A column's text, or "" for NULL; its integer.
std::string columnText(sqlite3_stmt *row, int column);
bool isNull(sqlite3_stmt *row, int column);
long long columnInteger(sqlite3_stmt *row, int column);
// Stops the program: the oracle's fixture is not what it takes.
[[noreturn]] void oracleFixtureFails(const std::string &oracle, const std::string &what);

} // namespace testsupport

#endif
