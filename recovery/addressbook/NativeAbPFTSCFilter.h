#ifndef NATIVEABPFTSCFILTER_H
#define NATIVEABPFTSCFILTER_H

#include "addressbook/AbPersonFullTextSearchContent.h"
#include "carve/RecordFilter.h"

#include <string>
#include <vector>

// Accepts a carved address-book row only when it names someone: a first
// name, last name, nickname, display name or, for a company's entry, an
// organization that is present and not NULL.
class NativeAbPFTSCFilter : public quelt::sqlite::RecordFilter {
public:
    // columns: where the carved table keeps those names.
    explicit NativeAbPFTSCFilter(const quelt::sqlite::iab::AbContentColumns &columns = {});

    bool check(const std::shared_ptr<quelt::sqlite::Record> &record) const override;

private:
    std::vector<std::string> nameColumns_;
};

#endif
