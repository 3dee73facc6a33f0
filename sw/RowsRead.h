#ifndef LOOMFIX_SW_ROWSREAD_H
#define LOOMFIX_SW_ROWSREAD_H

#include "carve/LiveReadRows.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace sw {

// The rows one chat table's live read gave, each told by its local id (the
// rowid) and a key of every value it holds. SQLite reads a table in
// ascending rowid order; where the order breaks, a page of its b-tree is
// damaged: one that names a cell under several pointers gives that row once
// per pointer, which is kept once.
class RowsRead {
public:
    // Without local ids (a table of another shape) no row repeats another.
    explicit RowsRead(bool localIds) : localIds_(localIds) {}

    // Whether a row of this key was read before; notes it and its time.
    bool repeats(long long localId, uint64_t key, long long createTime);
    // Lets go of what telling repeated rows takes, once every row is read.
    void finish();
    bool hasLocalIds() const { return localIds_; }
    // How many rows repeated one read before them.
    size_t repeated() const { return rows_.size() - times_.size(); }
    // The rows kept, once each, in the order read: their times.
    const std::vector<long long> &times() const { return times_; }
    // Every row read, in order, repeated ones too: its local id, and
    // whether it was kept.
    const quelt::sqlite::LiveReadRows &rows() const { return rows_; }

private:
    bool localIds_;
    std::vector<long long> times_;
    quelt::sqlite::LiveReadRows rows_;
    long long lastId_ = 0;
    bool disordered_ = false;
    // Every key, from the first row out of order on; before that, the keys
    // of the rows read.
    std::vector<uint64_t> keys_;
    std::unordered_set<uint64_t> seen_;
};

} // namespace sw

#endif
