#ifndef QUELT_SQLITE_FIELDTYPEINSPECTOR_H
#define QUELT_SQLITE_FIELDTYPEINSPECTOR_H

#include "schema/Field.h"

#include <cstdint>
#include <ostream>

namespace quelt {
namespace sqlite {

// The acceptance test of one column: may this serial type stand in this
// column's place of a record header?
class FieldTypeInspector {
public:
    // Bit n stands for INTEGER serial type n.
    static constexpr unsigned INTEGER_VALUEDOMAIN_ZERO = 0x100;
    static constexpr unsigned INTEGER_VALUEDOMAIN_ONE = 0x200;
    static constexpr unsigned INTEGER_VALUEDOMAIN_ZERO_OR_ONE = 0x300;
    static constexpr unsigned INTEGER_VALUEDOMAIN_ONE_BYTE = 0x302;
    static constexpr unsigned INTEGER_VALUEDOMAIN_TWO_BYTES = 0x4;
    static constexpr unsigned INTEGER_VALUEDOMAIN_THREE_BYTES = 0x8;
    static constexpr unsigned INTEGER_VALUEDOMAIN_FOUR_BYTES = 0x10;
    static constexpr unsigned INTEGER_VALUEDOMAIN_SIX_BYTES = 0x20;
    static constexpr unsigned INTEGER_VALUEDOMAIN_EIGHT_BYTES = 0x40;
    static constexpr unsigned INTEGER_VALUEDOMAIN_NOLIMITS = 0x37E;

    explicit FieldTypeInspector(schema::Field::TypeAffinity typeAffinity);

    void setNullable() { flags_ |= NULLABLE; }
    void setNotNullable() { flags_ &= ~NULLABLE; }
    void setIntegerFieldValueDomain(unsigned domain) { integerFieldValueDomain_ = domain; }
    void setFieldTypeMin(long long min);
    void setFieldTypeMax(long long max);

    bool inspect(long long serialType) const
    {
        if (serialType == 0 && (flags_ & NULLABLE) != 0)
            return true;
        if (!acceptedByAffinity(serialType))
            return false;
        if ((flags_ & HAS_MIN) != 0 && serialType < min_)
            return false;
        return (flags_ & HAS_MAX) == 0 || serialType <= max_;
    }
    bool isIntegerPrimaryKey() const;
    // False when no serial type of 128 or more passes inspect: only texts
    // and blobs are that long.
    bool mayTakeLongType() const
    {
        return (typeAffinity_ == 3 || typeAffinity_ == 4) && ((flags_ & HAS_MAX) == 0 || max_ >= 128);
    }

    uint8_t getTypeAffinity() const { return typeAffinity_; }
    unsigned getFlags() const { return flags_; }
    long long getMin() const { return min_; }
    long long getMax() const { return max_; }
    unsigned getIntegerFieldValueDomain() const { return integerFieldValueDomain_; }

private:
    static constexpr unsigned NULLABLE = 1;
    static constexpr unsigned HAS_MIN = 2;
    static constexpr unsigned HAS_MAX = 4;

    bool acceptedByAffinity(long long t) const
    {
        switch (typeAffinity_) {
        case 1: // INTEGER
            return t >= 1 && t <= 9 && t != 7 && (integerFieldValueDomain_ & (1u << t)) != 0;
        case 2: // REAL, whose integral values are stored as integers
            return t >= 1 && t <= 9;
        case 3: // TEXT
            return t >= 13 && (t & 1) == 1;
        case 4: // BLOB
            return t >= 12 && (t & 1) == 0;
        case 6: // NUMERIC
            return t >= 1 && t <= 9;
        default:
            return false;
        }
    }

    uint8_t typeAffinity_;
    unsigned flags_ = 0;
    long long min_ = 0;
    long long max_ = 0;
    unsigned integerFieldValueDomain_ = INTEGER_VALUEDOMAIN_NOLIMITS;
};

std::ostream &operator<<(std::ostream &out, const FieldTypeInspector &inspector);

} // namespace sqlite
} // namespace quelt

#endif
