#ifndef QUELT_SQLITE_RECORDFILTER_H
#define QUELT_SQLITE_RECORDFILTER_H

#include "carve/Record.h"

#include <memory>

namespace quelt {
namespace sqlite {

// Decides whether a carved record is plausible enough to hand on. One filter
// serves every thread of a seek at once, so implementations keep no mutable
// state. Filters are never owned through this interface: its destructor is
// protected, so deleting through it does not compile.
class RecordFilter {
public:
    virtual bool check(const std::shared_ptr<Record> &record) const = 0;

protected:
    RecordFilter() = default;
    RecordFilter(const RecordFilter &) = default;
    RecordFilter &operator=(const RecordFilter &) = default;
    ~RecordFilter() = default;
};

} // namespace sqlite
} // namespace quelt

#endif
