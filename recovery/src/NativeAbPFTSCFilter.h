#ifndef NATIVEABPFTSCFILTER_H
#define NATIVEABPFTSCFILTER_H

#include "RecordFilter.h"

// Accepts a carved address-book row only when it names someone: a first
// name, last name, nickname or display name that is present and not NULL.
class NativeAbPFTSCFilter : public quelt::sqlite::RecordFilter {
public:
    bool check(const std::shared_ptr<quelt::sqlite::Record> &record) const override;
};

#endif
