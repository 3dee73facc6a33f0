#ifndef LOOMFIX_TESTS_SQLITEFIXTURE_H
#define LOOMFIX_TESTS_SQLITEFIXTURE_H

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace testsupport {

// One column value of a fixture row.
struct SqlValue {
    enum Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    long long integer = 0;
    double real = 0;
    std::string bytes; // text or blob

    static SqlValue null() { return SqlValue(); }
    static SqlValue of(long long value);
    static SqlValue of(double value);
    static SqlValue text(const std::string &value);
    static SqlValue blob(const std::string &value);
};
using SqlRow = std::vector<SqlValue>;

// Writes a SQLite file through the C API so that deleted records stay in
// its pages: chosen page size, no auto-vacuum, secure_delete off, rollback
// journal. Every failure aborts the test. reservedBytes: the bytes SQLite
// keeps at the end of every page for an extension's own use (a checksum, an
// encryption nonce), given before the file's first write.
class SqliteFixture {
public:
    SqliteFixture(const std::string &path, unsigned pageSize, unsigned reservedBytes = 0);
    // A writer on a connection another owns and closes, set up by its owner
    // (a logged database's writer, say).
    explicit SqliteFixture(sqlite3 *borrowed);
    ~SqliteFixture();
    SqliteFixture(const SqliteFixture &) = delete;
    SqliteFixture &operator=(const SqliteFixture &) = delete;

    void exec(const std::string &sql);
    // A statement with its parameters bound in order.
    void exec(const std::string &sql, const SqlRow &parameters);
    // INSERT of all columns; returns the new rowid.
    long long insert(const std::string &table, const SqlRow &row);
    void erase(const std::string &table, long long rowid);
    // Closes the connection so that the file is complete on disk; lets a
    // borrowed one go.
    void close();

private:
    sqlite3 *db_ = nullptr;
    bool owned_ = true;
};

// The page size of a database image, from its header.
unsigned pageSizeOf(const std::string &file);
// The root page of a table of a closed file.
unsigned rootPageOf(const std::string &path, const std::string &table);
// The first column of a query's rows on a closed file as page numbers: of
// SQLite's dbstat table, say, which walks the b-trees.
std::vector<unsigned> queryPages(const std::string &path, const std::string &sql);
// The leaves of a table of a closed file, in key order.
std::vector<unsigned> leavesInKeyOrder(const std::string &path, const std::string &table);

// The file offset of a child pointer of a table's interior root in a closed
// file: that of cell `child` (from 0), or the right child's when child is
// the cell count.
size_t rootChildPointerAt(const std::string &path, const std::string &table, unsigned child);
// A page of a closed file that the freelist lists as a leaf (not a trunk)
// and that still holds a table leaf's cells; 0 when there is none.
unsigned freeLeafWithRows(const std::string &path);

// One damage of a database file: what it is, and the bytes it writes at an
// offset. quiet: SQLite's read of the table reads on past it and reports
// nothing.
struct TreeDamage {
    std::string name;
    size_t at;
    std::string bytes;
    bool quiet;
};
// The damages a table's b-tree (an interior root over several leaves) most
// often takes, in a closed file: its root's second child names each of the
// pages given (by what they are; quiet), page 0 or a page past the file;
// its root's type byte reads "leaf"; its middle leaf's header is zeroed.
// With child given, that child's pointer is written over and the header of
// the leaf it names zeroed instead.
std::vector<TreeDamage> treeDamages(const std::string &path, const std::string &table,
                                    const std::vector<std::pair<std::string, unsigned>> &strayTargets,
                                    int child = -1);
// The damages of a table's root: its header zeroed; and of an interior
// root, one bit of its first divider key cleared (the highest set one, so
// that the key falls inside the first leaf's rowids), and its cell count
// lowered by one (SQLite then never reads the leaf of its last cell).
TreeDamage rootHeaderZeroed(const std::string &path, const std::string &table);
TreeDamage firstDividerKeyBitCleared(const std::string &path, const std::string &table);
TreeDamage rootCellCountLowered(const std::string &path, const std::string &table);
// The cell count of a schema that one leaf holds (page 1) lowered to end
// before the table's row: SQLite then reads the schema without a failure,
// and without that table and those after it.
TreeDamage schemaCutBefore(const std::string &path, const std::string &table);
// A file's bytes with one damage.
std::string damaged(std::string bytes, const TreeDamage &damage);

// A file's bytes whose header gives the database size `pages`, valid or
// stale: the version-valid-for number no longer the change counter, as a
// writer that does not keep the size leaves it, so that SQLite ignores it.
std::string withHeaderSize(std::string bytes, unsigned pages, bool stale);

// A table of a fixture schema: its name and its CREATE TABLE text.
struct TableDecl {
    std::string name;
    std::string sql;
};

// Writes a database whose schema names one empty root leaf for every table
// given: the first table is made, the others are schema rows written with
// its root page. With short statements on 512-byte pages the file is two
// pages, 1 KiB.
void writeSharedEmptyRootDb(const std::string &path, unsigned pageSize, const std::vector<TableDecl> &tables);

// Page number to the cell offsets of the table's live leaf cells, read from
// the raw b-tree pages of a closed file.
std::map<unsigned, std::vector<unsigned>> liveCellOffsets(const std::string &path,
                                                          const std::string &table);

// Points the cell pointer number cell of the table's root page, a leaf, at
// offset: at 0 (the page header) or past the page, SQLite's read of the table
// stops there as malformed, while every cell stays whole in the page.
void pointRootLeafCell(const std::string &path, const std::string &table, unsigned cell, unsigned offset);

// Aims every cell pointer of the root leaf of a table of one leaf, in a
// closed file, at the cell of its first pointer: SQLite then reads that row
// once per pointer, and none of the others.
void aimRootPointersAtOneCell(const std::string &path, const std::string &table);

// Zeroes every cell pointer of the last leaf (in key order) of a table of
// several pages, in a closed file. That leaf must hold no freeblock: SQLite
// then reads each pointer as the page header, a row of ROWID 0 whose record
// holds no value, and no error.
void zeroLastLeafCellPointers(const std::string &path, const std::string &table);

// A CREATE TABLE text with one column declared BLOB, which keeps a value of
// any class as it is given, where its declared type would convert it (a
// number given to a TEXT column, a text of digits to an INTEGER one).
std::string withoutAffinity(std::string createTable, const std::string &column);

// The bytes of a record from its second serial type to its end, as SQLite
// writes them: what a deleted cell keeps of a row that fits on its page.
std::string recordTail(const SqlRow &row);

// A minimal valid database image: the 100-byte header for `pages` pages of
// pageSize bytes, followed by that many zero pages (the first holding the
// header). Tests patch header fields and page bytes into it.
std::string sqliteImage(unsigned pages, unsigned pageSize);
void putBe16(std::string &bytes, size_t at, unsigned value);
void putBe32(std::string &bytes, size_t at, unsigned value);
// The big-endian 32-bit value at `at`, a page number say.
unsigned be32At(const std::string &bytes, size_t at);
// The four big-endian bytes of a value, a page number say.
std::string be32Bytes(unsigned value);

// Blocks of repeatable bytes for large values: text of n characters,
// different for each seed.
std::string patternText(size_t n, unsigned seed);

} // namespace testsupport

#endif
