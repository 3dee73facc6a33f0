#include "RowsRead.h"

namespace sw {

bool RowsRead::repeats(long long localId, uint64_t key, long long createTime)
{
    bool repeated = false;
    if (!localIds_ || (!disordered_ && (times_.empty() || localId > lastId_))) {
        lastId_ = localId;
        keys_.push_back(key);
    } else {
        // Rows in order are each new; once the order breaks, every key is
        // looked up.
        if (!disordered_) {
            disordered_ = true;
            seen_.insert(keys_.begin(), keys_.end());
            keys_ = std::vector<uint64_t>();
        }
        repeated = !seen_.insert(key).second;
    }
    rows_.add(localId, !repeated);
    if (!repeated)
        times_.push_back(createTime);
    return repeated;
}

void RowsRead::finish()
{
    keys_ = std::vector<uint64_t>();
    seen_ = std::unordered_set<uint64_t>();
}

} // namespace sw
