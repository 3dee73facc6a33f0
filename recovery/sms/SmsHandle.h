#ifndef QUELT_SQLITE_ISMS_SMSHANDLE_H
#define QUELT_SQLITE_ISMS_SMSHANDLE_H

#include "carve/Entity.h"
#include "carve/Record.h"
#include "sms/SmsEntityField.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Columns of a handle row: type, stem, valid bit, column of the phone's
// handle table, filled from a carved record by name.
#define QUELT_SMS_HANDLE_FIELDS(X)                                                                 \
    X(long long, RcHandleId, 0, "", false)                                                         \
    X(long long, HandleId, 1, "ROWID", false)                                                      \
    X(std::string, Id, 2, "id", true)                                                              \
    X(std::string, Country, 3, "country", true)                                                    \
    X(std::string, Service, 4, "service", true)                                                    \
    X(std::string, UncanonicalizedId, 5, "uncanonicalized_id", true)                               \
    X(unsigned, PageNumber, 16, "", false)                                                         \
    X(unsigned, PageOffset, 17, "", false)

namespace quelt {
namespace sqlite {
namespace isms {

// One row of a message database's handle table: a correspondent and the
// service it is reached by, read live or carved from the pages.
class SmsHandle : public Entity {
public:
    explicit SmsHandle(unsigned short obtainWay) : Entity(obtainWay) {}

    // A carved handle filled from the record; texts are kept as carved.
    static std::shared_ptr<SmsHandle> translate(const Record &record);
    // The columns of the phone's table that a row is filled from, as the
    // phone names them.
    static const std::vector<std::string> &columns();

    QUELT_SMS_HANDLE_FIELDS(QUELT_SMS_DECLARE_FIELD)
};

std::ostream &operator<<(std::ostream &out, const SmsHandle &handle);

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
