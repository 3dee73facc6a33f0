#include "RowsRead.h"

namespace sw {

bool RowsRead::repeats(long long localId, uint64_t key, long long createTime)
{
    if (!localIds_ || (!disordered_ && (keys_.empty() || localId > lastId_))) {
        lastId_ = localId;
        keys_.push_back(key);
        times_.push_back(createTime);
        return false;
    }
    // Rows in order are each new; once the order breaks, every key is
    // looked up.
    if (!disordered_) {
        disordered_ = true;
        seen_.insert(keys_.begin(), keys_.end());
    }
    if (!seen_.insert(key).second)
        return true;
    keys_.push_back(key);
    times_.push_back(createTime);
    return false;
}

} // namespace sw
