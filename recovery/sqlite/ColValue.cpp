#include "sqlite/ColValue.h"

#include "common/CommonFacility.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

ColValue::ColValue(long long value) : type_(SQLITE_INTEGER), integerValue_(value) {}

ColValue::ColValue(double value) : type_(SQLITE_FLOAT), realValue_(value) {}

ColValue::ColValue(const std::string &value) : type_(SQLITE_TEXT), textValue_(value) {}

ColValue::ColValue(std::shared_ptr<char> bytes, unsigned int size)
    : type_(SQLITE_BLOB), blobBytes_(std::move(bytes)), blobSize_(size)
{
}

std::ostream &operator<<(std::ostream &out, const ColValue &value)
{
    switch (value.type_) {
    case SQLITE_INTEGER:
        return out << value.integerValue_;
    case SQLITE_FLOAT:
        return out << value.realValue_;
    case SQLITE_TEXT:
        return out << value.textValue_;
    case SQLITE_BLOB:
        return out << common::CommonFacility::toHexString(reinterpret_cast<const uint8_t *>(value.blobBytes_.get()),
                                                          value.blobSize_);
    case SQLITE_NULL:
        return out << "<NULL>";
    }
    return out << "!_!-!ERROR: unknown storeClass!-!_!";
}

} // namespace baseapi
} // namespace sqlite
} // namespace quelt
