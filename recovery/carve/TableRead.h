#ifndef QUELT_SQLITE_TABLEREAD_H
#define QUELT_SQLITE_TABLEREAD_H

#include <cstddef>
#include <vector>

namespace quelt {
namespace sqlite {

// What SQLite's read of one table gives, row by row. Its cursor walks the
// table's b-tree from the root as the pages' own headers and child pointers
// say, and reads the cells of each leaf it reaches in cell pointer order;
// the read ends at the first page that SQLite cannot take for a page of
// the tree. Each leaf it reaches is the table's own, as the walk of the
// b-trees finds it, or not: a page of another table or of none, or one that
// the walk reads otherwise than SQLite does.
class TableRead {
public:
    enum Placement {
        OWN_PAGE,
        OTHER_PAGE,
        // A row of the table's own page read from a cell pointer that names
        // no cell there: no row.
        NO_CELL,
        // Past the rows the walk of the cursor gives, or where the read's
        // rowid is not the one it gives there.
        UNKNOWN_PAGE
    };

    // Whether the read gives a row of another page than the table's own,
    // or misses one of its own: nothing else is known of a read that does not.
    bool strays() const { return strays_; }
    // Where the row-th row of the read (from 0), of this rowid, lies: page
    // receives its page number unless the placement is unknown.
    Placement place(size_t row, long long rowid, unsigned &page) const;

    // Places the rows of a read of the table, one after another in the
    // order read: on their pages while their rowids are the ones the walk
    // of the cursor gives, from the first that is not on, nowhere known. A
    // read that does not stray gives every row from an own page (page 0:
    // not told).
    class Rows {
    public:
        explicit Rows(const TableRead &read) : read_(read) {}
        Placement next(long long rowid, unsigned &page);

    private:
        const TableRead &read_;
        size_t row_ = 0;
        bool lost_ = false;
    };

    // The leaves in the order the cursor reaches them, each followed by
    // the rowids of its cells.
    void addLeaf(unsigned page, bool own) { leaves_.push_back({page, own, rowids_.size()}); }
    // cell: whether the pointer the row is read from names a cell.
    void addRowid(long long rowid, bool cell = true)
    {
        if (!cell)
            noCells_.push_back(rowids_.size());
        rowids_.push_back(rowid);
    }
    void markStrays() { strays_ = true; }
    // Forgets the leaves and rowids of a read that does not stray.
    void clear();

private:
    struct Leaf {
        unsigned page;
        bool own;
        size_t firstRow;
    };
    std::vector<Leaf> leaves_;
    std::vector<long long> rowids_;
    std::vector<size_t> noCells_; // the rows read from pointers that name no cell, ascending
    bool strays_ = false;
};

} // namespace sqlite
} // namespace quelt

#endif
