#ifndef QUELT_SQLITE_FIELDVALUE_H
#define QUELT_SQLITE_FIELDVALUE_H

#include "carve/SqliteFacility.h"
#include "common/Incident.h"

#include <memory>
#include <string>

namespace quelt {
namespace sqlite {

// One value carved from a page or from a reassembled overflow payload,
// with the place it came from.
class FieldValue {
public:
    FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName);
    FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
               long long fieldType, unsigned localOffset, unsigned localSize, long long value);
    FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
               long long fieldType, unsigned localOffset, unsigned localSize, double value);
    FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
               long long fieldType, unsigned localOffset, unsigned localSize,
               const std::string &value, bool partial);
    FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
               long long fieldType, unsigned localOffset, unsigned localSize,
               const std::shared_ptr<char> &value, bool partial);

    unsigned getPageNumber() const { return pageNumber_; }
    unsigned getFieldIndex() const { return fieldIndex_; }
    const std::string &getFieldName() const { return fieldName_; }
    long long getFieldType() const { return fieldType_; }
    unsigned getLocalOffset() const { return localOffset_; }
    unsigned getLocalSize() const { return localSize_; }
    bool isPartial() const { return partial_; }

    bool isNull() const { return fieldType_ == 0; }
    bool isInteger() const { return SqliteFacility::isFieldTypeInteger(fieldType_); }
    bool isReal() const { return SqliteFacility::isFieldTypeReal(fieldType_); }
    bool isText() const { return SqliteFacility::isFieldTypeText(fieldType_); }
    bool isBlob() const { return SqliteFacility::isFieldTypeBlob(fieldType_); }

    // Each throws CommonException when the value is of another class.
    long long getIntegerValue() const;
    double getRealValue() const;
    std::string getTextValue() const;
    // A text of nothing but NUL bytes: what zeroed free space reads as, never
    // a value an application wrote.
    bool isZeroedText() const { return isText() && !textValue_.empty() && onlyNuls(); }
    // A text or blob at least half of whose bytes are NUL: what free space
    // holding zeros or page numbers reads as.
    bool isMostlyNul() const;
    std::shared_ptr<char> getBlobValue(unsigned &blobSize) const;

    // The value of serialType at valueOffset of data (length bytes); empty
    // when it cannot be read.
    static std::shared_ptr<FieldValue> parse(char *data, unsigned length, unsigned valueOffset,
                                             unsigned pageNumber, unsigned fieldIndex,
                                             const std::string &fieldName, long long serialType,
                                             bool allowPartial, bool &partial,
                                             unsigned &valueBytes, common::Incident &incident);

    // As parse, into this value and reusing its storage: no allocation once
    // its buffers have grown. Returns Incident::SUCCEEDED or the failure
    // code, without a message.
    int64_t read(const char *data, unsigned length, unsigned valueOffset, unsigned pageNumber,
                 unsigned fieldIndex, const std::string &fieldName, long long serialType, bool allowPartial,
                 unsigned &valueBytes);
    // A NULL value carrying an integer: the rowid of a rowid-alias column.
    void setNull(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName, unsigned localOffset,
                 long long integerValue);
    // Marks a value whose bytes could not be settled.
    void setPartial(bool partial) { partial_ = partial; }

private:
    bool onlyNuls() const;
    void place(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName, long long fieldType,
               unsigned localOffset, unsigned localSize);
    void requireClass(bool matches, const char *className, const char *getter) const;

    unsigned pageNumber_;
    unsigned fieldIndex_;
    std::string fieldName_;
    long long fieldType_ = 0;
    unsigned localOffset_ = 0;
    unsigned localSize_ = 0;
    bool partial_ = false;
    long long integerValue_ = 0;
    double realValue_ = 0.0;
    std::string textValue_;
    std::shared_ptr<char> blobValue_;
    unsigned blobSize_ = 0;
    unsigned blobCapacity_ = 0;
};

} // namespace sqlite
} // namespace quelt

#endif
