#ifndef QUELT_SQLITE_BASEAPI_COLVALUE_H
#define QUELT_SQLITE_BASEAPI_COLVALUE_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <sqlite3.h>

namespace quelt {
namespace sqlite {
namespace baseapi {

// One cell of a query result, typed by SQLite's storage class code
// (SQLITE_INTEGER 1 to SQLITE_NULL 5). Only the value of the cell's own type
// is meaningful; the others read as 0 or empty.
class ColValue {
public:
    ColValue() = default;
    explicit ColValue(long long value);
    explicit ColValue(double value);
    explicit ColValue(const std::string &value);
    // Shares bytes, which must be released with array delete.
    ColValue(std::shared_ptr<char> bytes, unsigned int size);

    bool isNull() const { return type_ == SQLITE_NULL; }
    bool isInteger() const { return type_ == SQLITE_INTEGER; }
    bool isReal() const { return type_ == SQLITE_FLOAT; }
    bool isText() const { return type_ == SQLITE_TEXT; }
    bool isBlob() const { return type_ == SQLITE_BLOB; }

    long long getIntegerValue() const { return integerValue_; }
    double getRealValue() const { return realValue_; }
    std::string getTextValue() const { return textValue_; }
    std::pair<std::shared_ptr<char>, unsigned int> getBlobValue() const { return {blobBytes_, blobSize_}; }

    friend std::ostream &operator<<(std::ostream &out, const ColValue &value);

private:
    uint8_t type_ = SQLITE_NULL;
    long long integerValue_ = 0;
    double realValue_ = 0;
    std::string textValue_;
    std::shared_ptr<char> blobBytes_;
    unsigned int blobSize_ = 0;
};

} // namespace baseapi
} // namespace sqlite
} // namespace quelt

#endif
