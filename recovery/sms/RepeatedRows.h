#ifndef QUELT_SQLITE_ISMS_REPEATEDROWS_H
#define QUELT_SQLITE_ISMS_REPEATEDROWS_H

#include "sms/SmsMessage.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Tells the rows of a live read of the message table that repeat an
// earlier one: a damaged page can name one cell under several pointers, and
// SQLite then gives its row once per pointer. A repeat has an earlier row's
// ROWID, handle, flags and dates; a row of others under a ROWID already met
// (a cell whose rowid was written over) is another message. Rows come in ascending
// ROWID order but where the b-tree is damaged: those are kept in a sorted
// run, the others apart.
class RepeatedRows {
public:
    // Whether the message repeats one met before; notes it. A message
    // without a ROWID repeats none.
    bool repeats(const SmsMessage &message);

private:
    bool repeats(long long rowid, uint32_t digest);

    std::vector<long long> rowids_; // ascending
    std::vector<uint32_t> digests_; // of the rows of rowids_
    std::unordered_multimap<long long, uint32_t> others_;
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
