#ifndef QUELT_SQLITE_LIVEREADROWS_H
#define QUELT_SQLITE_LIVEREADROWS_H

#include "carve/TableRead.h"

#include <cassert>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {

// The rows one live read of a table gave, in the order read: their rowids,
// and which of them the reader keeps (a row that a damaged page names under
// several pointers is kept once). SQLite's read trusts every child pointer
// of the table's b-tree: one that names a page of another table or a free
// page gives that page's rows, with no error, and the table's own pages it
// no longer reaches are missed. The walk of the file's b-trees places each
// row (TableRead), so that those of pages not the table's own are told
// apart, and the live rows the carver reads on the table's own pages tell
// what the read missed.
class LiveReadRows {
public:
    void add(long long rowid, bool kept)
    {
        if (!kept)
            left_.push_back(rowids_.size());
        rowids_.push_back(rowid);
    }
    void clear();
    // Which rows of a read, in the order read, to keep: one of each rowid,
    // as a table holds. Of the usable rows of a rowid, the first that lies
    // in rowid order between the rows read next to it (a cell whose rowid
    // damage changed breaks that order), else the first. Where same(i, j)
    // tells whether two rows hold the same values, each usable row of a
    // kept rowid whose values no kept row of it holds is kept too: a row of
    // its own, read under a damaged rowid (a row read twice, by two
    // pointers to one cell or a copied leaf, holds the same values).
    static std::vector<bool> onePerRowid(const std::vector<long long> &rowids, const std::vector<bool> &usable,
                                         const std::function<bool(size_t, size_t)> &same = {});
    // The rows read, kept or not.
    size_t size() const { return rowids_.size(); }
    // Whether their rowids ascend, as a sound read of a table gives them.
    bool ascending() const;
    // The rows read whose rowid a row read before has, but those of cell
    // pointers that name no cell: a table holds one row of each rowid, so a
    // sound read gives none.
    size_t repeatedRowids(const TableRead &read) const;

    // Leaves of values (one for each row, in the order read) those of the
    // kept rows, but those that the walk places on a page of another tree or
    // of none.
    template <class Value>
    void keepOnOwnPages(const TableRead &read, std::vector<Value> &values) const
    {
        assert(values.size() == rowids_.size());
        size_t to = 0;
        forEachPlaced(read, [&](size_t row, size_t kept, TableRead::Placement at, unsigned) {
            if (kept != NOT_KEPT && at != TableRead::OTHER_PAGE && at != TableRead::NO_CELL)
                keepAt(values, row, to++);
        });
        values.resize(to);
    }

    // Leaves of values (one for each row, in the order read) those of the
    // kept rows but those whose places among the kept rows (numbered from 0
    // in the order read) leftOut gives, ascending.
    template <class Value>
    void keepRows(const std::vector<size_t> &leftOut, std::vector<Value> &values) const
    {
        assert(values.size() == rowids_.size());
        size_t to = 0;
        size_t left = 0;
        size_t off = 0;
        for (size_t row = 0, kept = 0; row < rowids_.size(); ++row) {
            if (left < left_.size() && left_[left] == row) {
                ++left;
                continue;
            }
            if (off < leftOut.size() && leftOut[off] == kept++) {
                ++off;
                continue;
            }
            keepAt(values, row, to++);
        }
        values.resize(to);
    }

    // What the read gave against the table's own pages.
    struct Mend {
        // The rows off the table's own pages, kept or not.
        size_t offRows = 0;
        // The rows read from cell pointers that name no cell, kept or not.
        size_t noCellRows = 0;
        // The kept rows off the table's own pages, by their places among the
        // kept rows (numbered from 0 in the order read), ascending.
        std::vector<size_t> offKept;
        // Page and rowid of the kept rows that the walk places on a page not
        // the table's own.
        std::vector<std::pair<unsigned, long long>> offPages;
        // The carver's rows of the rowids that the read gave on none of the
        // table's own pages, each rowid once: their places in ownLive,
        // ascending.
        std::vector<size_t> missed;
    };
    // ownLive: page and rowid of each live row the carver reads on the
    // table's own pages. A kept row lies off the table's own pages where
    // the walk places it on a page of another tree or of none, or where it
    // cannot place it (a read past what the walk of SQLite's cursor gives)
    // and no row of the carver's that the read did not give has its rowid.
    Mend mend(const TableRead &read, const std::vector<std::pair<unsigned, long long>> &ownLive) const;

private:
    // Moves the value of a row kept to its place among the kept ones, at or
    // before its own.
    template <class Value>
    static void keepAt(std::vector<Value> &values, size_t row, size_t to)
    {
        if (to != row)
            values[to] = std::move(values[row]);
    }
    // Calls visit(row, place, at, page) for each row: its place among all
    // rows, among the kept ones (or NOT_KEPT), and where the walk puts it.
    static constexpr size_t NOT_KEPT = ~static_cast<size_t>(0);
    template <class Visit>
    void forEachPlaced(const TableRead &read, Visit visit) const
    {
        TableRead::Rows places(read);
        size_t left = 0;
        size_t kept = 0;
        for (size_t row = 0; row < rowids_.size(); ++row) {
            unsigned page = 0;
            const TableRead::Placement at = places.next(rowids_[row], page);
            const bool isLeft = left < left_.size() && left_[left] == row;
            left += isLeft;
            visit(row, isLeft ? NOT_KEPT : kept++, at, page);
        }
    }

    std::vector<long long> rowids_;
    std::vector<size_t> left_; // the rows not kept, ascending
};

} // namespace sqlite
} // namespace quelt

#endif
