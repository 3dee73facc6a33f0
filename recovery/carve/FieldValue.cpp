#include "carve/FieldValue.h"

#include "common/CommonException.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>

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

void FieldValue::requireClass(bool matches, const char *className, const char *getter) const
{
    if (!matches)
        throw common::CommonException(Incident::FAIL_GENERAL, "FieldValue: fieldType[" + std::to_string(fieldType_) + "] not "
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

bool FieldValue::onlyNuls() const
{
    return std::all_of(textValue_.begin(), textValue_.end(), [](char c) { return c == '\0'; });
}

bool FieldValue::isMostlyNul() const
{
    const char *bytes = isText() ? textValue_.data() : isBlob() ? blobValue_.get() : nullptr;
    size_t length = isText() ? textValue_.size() : blobSize_;
    if (!bytes || length == 0)
        return false;
    size_t nuls = static_cast<size_t>(std::count(bytes, bytes + length, '\0'));
    return 2 * nuls >= length;
}

std::shared_ptr<char> FieldValue::getBlobValue(unsigned &blobSize) const
{
    requireClass(isBlob(), "BLOB", "getBlobValue");
    blobSize = blobSize_;
    return blobValue_;
}

void FieldValue::place(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
                       long long fieldType, unsigned localOffset, unsigned localSize)
{
    pageNumber_ = pageNumber;
    fieldIndex_ = fieldIndex;
    if (fieldName_ != fieldName)
        fieldName_ = fieldName;
    fieldType_ = fieldType;
    localOffset_ = localOffset;
    localSize_ = localSize;
    partial_ = false;
    integerValue_ = 0;
    realValue_ = 0.0;
    textValue_.clear();
    blobSize_ = 0;
}

void FieldValue::setNull(unsigned pageNumber, unsigned fieldIndex, const std::string &fieldName,
                         unsigned localOffset, long long integerValue)
{
    place(pageNumber, fieldIndex, fieldName, 0, localOffset, 0);
    integerValue_ = integerValue;
}

int64_t FieldValue::read(const char *data, unsigned length, unsigned valueOffset, unsigned pageNumber,
                         unsigned fieldIndex, const std::string &fieldName, long long serialType,
                         bool allowPartial, unsigned &valueBytes)
{
    unsigned long long needed = 0;
    if (valueOffset > length)
        return SqliteFacility::FAIL_OUT_OF_RANGE;
    if (!SqliteFacility::valueLength(serialType, needed))
        return Incident::FAIL_GENERAL;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data) + valueOffset;
    unsigned available = length - valueOffset;
    bool cut = needed > available;
    bool variable = serialType >= 12;
    if (cut && !(variable && allowPartial))
        return SqliteFacility::FAIL_OUT_OF_RANGE;
    unsigned size = cut ? available : static_cast<unsigned>(needed);
    place(pageNumber, fieldIndex, fieldName, serialType, valueOffset, size);
    partial_ = cut;
    valueBytes = size;
    if (serialType == 7) {
        uint64_t bits = 0;
        for (unsigned i = 0; i < 8; ++i)
            bits = (bits << 8) | bytes[i];
        std::memcpy(&realValue_, &bits, 8);
    } else if (serialType == 8 || serialType == 9) {
        integerValue_ = serialType == 9 ? 1 : 0;
    } else if (serialType >= 1 && serialType <= 6) {
        // The sign of the first byte, then the bytes shifted in.
        unsigned long long value = (bytes[0] & 0x80) ? ~0ULL : 0ULL;
        for (unsigned i = 0; i < size; ++i)
            value = (value << 8) | bytes[i];
        integerValue_ = static_cast<long long>(value);
    } else if (SqliteFacility::isFieldTypeText(serialType)) {
        textValue_.assign(reinterpret_cast<const char *>(bytes), size);
    } else if (SqliteFacility::isFieldTypeBlob(serialType)) {
        // A buffer that a copy of this value still holds is left to it.
        if (!blobValue_ || blobValue_.use_count() > 1 || blobCapacity_ < size) {
            blobCapacity_ = std::max(size, 1u);
            blobValue_.reset(new char[blobCapacity_], std::default_delete<char[]>());
        }
        std::memcpy(blobValue_.get(), bytes, size);
        blobSize_ = size;
    }
    return Incident::SUCCEEDED;
}

std::shared_ptr<FieldValue> FieldValue::parse(char *data, unsigned length, unsigned valueOffset,
                                              unsigned pageNumber, unsigned fieldIndex,
                                              const std::string &fieldName, long long serialType,
                                              bool allowPartial, bool &partial, unsigned &valueBytes,
                                              Incident &incident)
{
    auto value = std::make_shared<FieldValue>(pageNumber, fieldIndex, fieldName);
    int64_t code = value->read(data, length, valueOffset, pageNumber, fieldIndex, fieldName, serialType,
                               allowPartial, valueBytes);
    if (code == Incident::SUCCEEDED) {
        partial = value->partial_;
        incident.reset();
        return value;
    }
    // The decoders word the failure.
    char *bytes = data + std::min(valueOffset, length);
    unsigned available = length - std::min(valueOffset, length);
    unsigned ignored = 0;
    if (valueOffset > length)
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE,
                     "valueOffset[" + std::to_string(valueOffset) + "] overflow to buffLength["
                         + std::to_string(length) + "]!",
                     SOURCE, "parse", __LINE__);
    else if (serialType >= 1 && serialType <= 6)
        SqliteFacility::parseIntegerValue(bytes, available, serialType, ignored, incident);
    else if (serialType == 7)
        SqliteFacility::parseRealValue(bytes, available, ignored, incident);
    else if (SqliteFacility::isFieldTypeText(serialType))
        SqliteFacility::parseTextValue(bytes, available, serialType, allowPartial, partial, ignored, incident);
    else if (SqliteFacility::isFieldTypeBlob(serialType))
        SqliteFacility::parseBlobValue(bytes, available, serialType, allowPartial, partial, ignored, incident);
    else
        incident.set(Incident::FAIL_GENERAL, "Unknown FieldType[" + std::to_string(serialType) + "]!", SOURCE,
                     "parse", __LINE__);
    return nullptr;
}

} // namespace sqlite
} // namespace quelt
