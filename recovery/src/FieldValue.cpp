#include "FieldValue.h"

#include "CommonException.h"
#include "SqliteFacility.h"

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {
const char *const SOURCE = "src/FieldValue";
}

FieldValue::FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName)
    : pageNumber_(pageNumber), fieldIndex_(fieldIndex), fieldName_(fieldName)
{
}

FieldValue::FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
                       long long fieldType, unsigned localOffset, unsigned localSize, long long value)
    : pageNumber_(pageNumber), fieldIndex_(fieldIndex), fieldName_(fieldName), fieldType_(fieldType),
      localOffset_(localOffset), localSize_(localSize), integerValue_(value)
{
}

FieldValue::FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
                       long long fieldType, unsigned localOffset, unsigned localSize, double value)
    : pageNumber_(pageNumber), fieldIndex_(fieldIndex), fieldName_(fieldName), fieldType_(fieldType),
      localOffset_(localOffset), localSize_(localSize), realValue_(value)
{
}

FieldValue::FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
                       long long fieldType, unsigned localOffset, unsigned localSize,
                       const std::string &value, bool partial)
    : pageNumber_(pageNumber), fieldIndex_(fieldIndex), fieldName_(fieldName), fieldType_(fieldType),
      localOffset_(localOffset), localSize_(localSize), partial_(partial), textValue_(value)
{
}

FieldValue::FieldValue(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
                       long long fieldType, unsigned localOffset, unsigned localSize,
                       const std::shared_ptr<char> &value, bool partial)
    : pageNumber_(pageNumber), fieldIndex_(fieldIndex), fieldName_(fieldName), fieldType_(fieldType),
      localOffset_(localOffset), localSize_(localSize), partial_(partial), blobValue_(value),
      blobSize_(localSize)
{
}

bool FieldValue::isInteger() const
{
    return SqliteFacility::isFieldTypeInteger(fieldType_);
}

bool FieldValue::isReal() const
{
    return SqliteFacility::isFieldTypeReal(fieldType_);
}

bool FieldValue::isText() const
{
    return SqliteFacility::isFieldTypeText(fieldType_);
}

bool FieldValue::isBlob() const
{
    return SqliteFacility::isFieldTypeBlob(fieldType_);
}

void FieldValue::requireClass(bool matches, const char *className, const char *getter) const
{
    if (!matches)
        throw common::CommonException(-1, "FieldValue: fieldType[" + std::to_string(fieldType_) + "] not "
                                              + className + "!",
                                      SOURCE, getter, __LINE__);
}

long long FieldValue::getIntegerValue() const
{
    requireClass(isInteger(), "INTEGER", "getIntegerValue");
    return integerValue_;
}

double FieldValue::getRealValue() const
{
    requireClass(isReal(), "REAL", "getRealValue");
    return realValue_;
}

std::string FieldValue::getTextValue() const
{
    requireClass(isText(), "TEXT", "getTextValue");
    return textValue_;
}

std::shared_ptr<char> FieldValue::getBlobValue(unsigned &blobSize) const
{
    requireClass(isBlob(), "BLOB", "getBlobValue");
    blobSize = blobSize_;
    return blobValue_;
}

std::shared_ptr<FieldValue> FieldValue::parse(char *data, unsigned length, unsigned valueOffset,
                                              unsigned pageNumber, unsigned fieldIndex,
                                              const std::string &fieldName, long long serialType,
                                              bool allowPartial, bool &partial, unsigned &valueBytes,
                                              Incident &incident)
{
    if (valueOffset > length) {
        incident.set(-2, "valueOffset[" + std::to_string(valueOffset) + "] overflow to buffLength["
                             + std::to_string(length) + "]!",
                     SOURCE, "parse", __LINE__);
        return nullptr;
    }
    incident.reset();
    char *bytes = data + valueOffset;
    unsigned available = length - valueOffset;
    if (serialType == 0 || serialType == 8 || serialType == 9) {
        partial = false;
        valueBytes = 0;
        if (serialType == 0)
            return std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName, 0LL, valueOffset, 0u,
                                                0LL);
        return std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName, serialType, valueOffset,
                                            0u, serialType == 9 ? 1LL : 0LL);
    }
    if (serialType >= 1 && serialType <= 6) {
        long long value = SqliteFacility::parseIntegerValue(bytes, available, serialType, valueBytes,
                                                            incident);
        if (!incident.succeeded())
            return nullptr;
        partial = false;
        return std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName, serialType, valueOffset,
                                            valueBytes, value);
    }
    if (serialType == 7) {
        double value = SqliteFacility::parseRealValue(bytes, available, valueBytes, incident);
        if (!incident.succeeded())
            return nullptr;
        partial = false;
        return std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName, serialType, valueOffset,
                                            8u, value);
    }
    if (SqliteFacility::isFieldTypeText(serialType)) {
        std::string value = SqliteFacility::parseTextValue(bytes, available, serialType, allowPartial,
                                                           partial, valueBytes, incident);
        if (!incident.succeeded())
            return nullptr;
        return std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName, serialType, valueOffset,
                                            valueBytes, value, partial);
    }
    if (SqliteFacility::isFieldTypeBlob(serialType)) {
        std::shared_ptr<char> value = SqliteFacility::parseBlobValue(
            bytes, available, serialType, allowPartial, partial, valueBytes, incident);
        if (!incident.succeeded())
            return nullptr;
        return std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName, serialType, valueOffset,
                                            valueBytes, value, partial);
    }
    incident.set(-1, "Unknown FieldType[" + std::to_string(serialType) + "]!", SOURCE, "parse", __LINE__);
    return nullptr;
}

} // namespace sqlite
} // namespace quelt
