#include "carve/FieldTypeInspector.h"

#include <cstdio>

namespace quelt {
namespace sqlite {

FieldTypeInspector::FieldTypeInspector(schema::Field::TypeAffinity typeAffinity)
    : typeAffinity_(static_cast<uint8_t>(typeAffinity))
{
}

void FieldTypeInspector::setFieldTypeMin(long long min)
{
    min_ = min;
    flags_ |= HAS_MIN;
}

void FieldTypeInspector::setFieldTypeMax(long long max)
{
    max_ = max;
    flags_ |= HAS_MAX;
}

bool FieldTypeInspector::isIntegerPrimaryKey() const
{
    const unsigned all = NULLABLE | HAS_MIN | HAS_MAX;
    return typeAffinity_ == 1 && (flags_ & all) == all && min_ == 0 && max_ == 0;
}

std::ostream &operator<<(std::ostream &out, const FieldTypeInspector &inspector)
{
    static const char *const NAMES[] = {nullptr, "SQLITE_INTEGER", "SQLITE_REAL", "SQLITE_TEXT",
                                        "SQLITE_BLOB", nullptr, "SQLITE_NUMERIC"};
    unsigned affinity = inspector.getTypeAffinity();
    if (affinity < 7 && NAMES[affinity])
        out << NAMES[affinity];
    else
        out << "Unknown TypeAffinity: " << affinity;
    unsigned flags = inspector.getFlags();
    if (flags == 0)
        out << "\tFlag: NONE";
    if (flags & 1)
        out << "\tNULLABLE";
    if (flags & 2)
        out << "\tMIN[" << inspector.getMin() << "]";
    if (flags & 4)
        out << "\tMAX[" << inspector.getMax() << "]";
    char domain[16];
    std::snprintf(domain, sizeof domain, "%x", inspector.getIntegerFieldValueDomain());
    out << "\tintegerFieldValueDomain[" << domain << "]";
    return out;
}

} // namespace sqlite
} // namespace quelt
