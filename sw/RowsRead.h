#ifndef LOOMFIX_SW_ROWSREAD_H
#define LOOMFIX_SW_ROWSREAD_H

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace sw {

// The rows one chat table's live read gave, each told by its local id (the
// rowid) and a key of every value it holds. SQLite reads a table in
// ascending rowid order; where the order breaks, a page of its b-tree is
// damaged: one that names a cell under several pointers gives that row once
// per pointer, and hides the cells no pointer names.
class RowsRead {
public:
    // Without local ids (a table of another shape) the order tells nothing
    // and no row repeats another.
    explicit RowsRead(bool localIds) : localIds_(localIds) {}

    // Whether a row of this key was read before; notes it and its time.
    bool repeats(long long localId, uint64_t key, long long createTime);
    // Whether the local ids failed to ascend.
    bool disordered() const { return disordered_; }
    // The keys of the rows read, once each, in the order read, and their times.
    const std::vector<uint64_t> &keys() const { return keys_; }
    const std::vector<long long> &times() const { return times_; }

private:
    bool localIds_;
    std::vector<uint64_t> keys_;
    std::vector<long long> times_;
    long long lastId_ = 0;
    bool disordered_ = false;
    // Every key, from the first row out of order on.
    std::unordered_set<uint64_t> seen_;
};

} // namespace sw

#endif
