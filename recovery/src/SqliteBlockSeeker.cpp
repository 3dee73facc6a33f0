#include "SqliteBlockSeeker.h"

namespace quelt {
namespace sqlite {

using common::Incident;

SqliteBlockSeeker::SqliteBlockSeeker(unsigned pageSize, unsigned usableSize, RecordInspector *inspector,
                                     RecordFilter *filter)
    : pageSize_(pageSize), usableSize_(usableSize), inspector_(inspector), filter_(filter)
{
}

unsigned SqliteBlockSeeker::seek(char *firstPage, unsigned firstPageNumber, unsigned pageCount,
                                 SeekProgressIndicator *indicator, SeekEventHandler *handler) const
{
    unsigned total = 0;
    unsigned pagesSinceReport = 0;
    unsigned recordsSinceReport = 0;
    std::vector<long long> serialTypes;
    for (unsigned j = 0; j < pageCount; ++j) {
        unsigned pageNumber = firstPageNumber + j;
        char *page = firstPage + static_cast<size_t>(j) * pageSize_;
        unsigned count = seekPage(page, pageNumber, serialTypes, handler);
        ++pagesSinceReport;
        recordsSinceReport += count;
        if (pagesSinceReport >= progressStep_) {
            if (indicator)
                indicator->inc(pagesSinceReport, recordsSinceReport);
            pagesSinceReport = 0;
            recordsSinceReport = 0;
        }
        total += count;
    }
    if (indicator)
        indicator->inc(pagesSinceReport, recordsSinceReport);
    return total;
}

unsigned SqliteBlockSeeker::seekPage(char *page, unsigned pageNumber, std::vector<long long> &serialTypes,
                                     SeekEventHandler *handler) const
{
    handler->seekingPage(pageNumber);
    auto record = std::make_shared<Record>();
    unsigned count = 0;
    Incident incident;
    // From the first byte after a leaf page's header; every page type is
    // scanned alike and the inspector's column tests decide. Records found
    // at overlapping offsets are all passed on.
    for (unsigned offset = 8;; ++offset) {
        unsigned serialTypeBytes = 0;
        RecordInspector::Probe found = inspector_->probe(page, offset, serialTypes, serialTypeBytes);
        if (found == RecordInspector::PROBE_REJECTED)
            continue;
        if (found != RecordInspector::PROBE_ACCEPTED)
            break;
        unsigned valueBytes = 0;
        inspector_->inspectFieldValues(pageNumber, page, serialTypes, offset, serialTypeBytes, record,
                                       valueBytes, incident);
        if (!incident.succeeded())
            continue;
        if (!filter_ || filter_->check(record))
            count += handler->seekedRecord(record);
    }
    handler->seekedPage(pageNumber);
    return count;
}

} // namespace sqlite
} // namespace quelt
