#ifndef QUELT_SQLITE_SQLITEBLOCKSEEKER_H
#define QUELT_SQLITE_SQLITEBLOCKSEEKER_H

#include "RecordFilter.h"
#include "RecordInspector.h"
#include "SeekEventHandler.h"
#include "SeekProgressIndicator.h"

namespace quelt {
namespace sqlite {

// Scans a run of consecutive pages on one thread: every byte offset of every
// page goes through the record inspector, and each record it rebuilds and
// the filter accepts goes to the handler. Owns nothing.
class SqliteBlockSeeker {
public:
    SqliteBlockSeeker(unsigned pageSize, unsigned usableSize, RecordInspector *inspector,
                      RecordFilter *filter);

    // Returns the sum of the handler's seekedRecord results; the indicator
    // may be null.
    unsigned seek(char *firstPage, unsigned firstPageNumber, unsigned pageCount,
                  SeekProgressIndicator *indicator, SeekEventHandler *handler) const;

private:
    unsigned seekPage(char *page, unsigned pageNumber, std::vector<long long> &serialTypes,
                      SeekEventHandler *handler) const;

    unsigned pageSize_;
    unsigned usableSize_;
    RecordInspector *inspector_;
    RecordFilter *filter_;
    unsigned progressStep_ = 100;
};

} // namespace sqlite
} // namespace quelt

#endif
