#ifndef QUELT_NATIVESMSHANDLERECORDFILTER_H
#define QUELT_NATIVESMSHANDLERECORDFILTER_H

#include "carve/RecordFilter.h"

// Accepts a carved handle only when its service is "SMS" or "iMessage" and
// its id is a telephone number (an optional "+" and digits): carved e-mail
// addresses are too easily mistaken in raw pages.
class NativeSmsHandleRecordFilter : public quelt::sqlite::RecordFilter {
public:
    bool check(const std::shared_ptr<quelt::sqlite::Record> &record) const override;
};

#endif
