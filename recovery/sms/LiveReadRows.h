#ifndef QUELT_SQLITE_ISMS_LIVEREADROWS_H
#define QUELT_SQLITE_ISMS_LIVEREADROWS_H

#include "carve/TableRead.h"

#include <cstddef>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// The rows one live read of the message table gave, in the order read:
// their ROWIDs, and which of them the read keeps. SQLite's read trusts
// every child pointer of the table's b-tree: one that names a page of
// another table or a free page gives that page's rows, with no error. The
// walk of the file's b-trees places each row, so that those of pages that
// are not the table's own are told apart.
class LiveReadRows {
public:
    void add(long long rowid, bool kept)
    {
        if (!kept)
            left_.push_back(rowids_.size());
        rowids_.push_back(rowid);
    }
    void clear();

    // By row, in the order read: whether it lies off the table's own
    // pages. A row the walk places on a page of another tree or of none
    // does; so does one it cannot place (a read past what the walk of
    // SQLite's cursor gives) whose ROWID the carver found live on none of
    // the table's own pages (ownLive, sorted; null: such a row is taken as
    // the table's). Empty for a read that does not stray.
    std::vector<bool> offPages(const TableRead &read, const std::vector<long long> *ownLive) const;
    // The kept rows (by their places among all rows, ascending) that lie on
    // the table's own pages; off: by row, as offPages gives it.
    std::vector<size_t> keptOnOwnPages(const std::vector<bool> &off) const;
    // The kept rows that lie off the table's own pages, by their places
    // among the kept rows (numbered from 0 in the order read), ascending.
    std::vector<size_t> keptOffPages(const std::vector<bool> &off) const;

private:
    // Calls visit(row, place) for each kept row: its place among all rows
    // and among the kept ones.
    template <class Visit>
    void forEachKept(Visit visit) const
    {
        size_t left = 0;
        size_t place = 0;
        for (size_t row = 0; row < rowids_.size(); ++row) {
            if (left < left_.size() && left_[left] == row)
                ++left;
            else
                visit(row, place++);
        }
    }

    std::vector<long long> rowids_;
    std::vector<size_t> left_; // the rows not kept, ascending
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
