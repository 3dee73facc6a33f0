#ifndef QUELT_NATIVESMSMESSAGERECORDFILTER_H
#define QUELT_NATIVESMSMESSAGERECORDFILTER_H

#include "carve/RecordFilter.h"

// Accepts a carved message only when it has an integer handle_id, an
// integer date and a non-empty text that does not begin with a GUID; a live
// one may have no text.
class NativeSmsMessageRecordFilter : public quelt::sqlite::RecordFilter {
public:
    bool check(const std::shared_ptr<quelt::sqlite::Record> &record) const override;
};

#endif
