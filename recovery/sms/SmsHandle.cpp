#include "sms/SmsHandle.h"

namespace quelt {
namespace sqlite {
namespace isms {

std::shared_ptr<SmsHandle> SmsHandle::translate(const Record &record)
{
    auto handle = carvedRow(record, &SmsHandle::setHandleId);
#define QUELT_CARVE(Type, Stem, Bit, Column, Carved)                                               \
    if (Carved)                                                                                    \
        carveColumn(record, *handle, Column, Bit, &SmsHandle::set##Stem, false);
    QUELT_SMS_HANDLE_FIELDS(QUELT_CARVE)
#undef QUELT_CARVE
    return handle;
}

const std::vector<std::string> &SmsHandle::columns()
{
    static const std::vector<std::string> named = namedColumns({QUELT_SMS_HANDLE_FIELDS(QUELT_SMS_COLUMN_NAME)});
    return named;
}

std::ostream &operator<<(std::ostream &out, const SmsHandle &handle)
{
    printField(out, "PageNumber", handle.hasPageNumber(), handle.getPageNumber());
    printDeletedStatus(out, handle.getDeletedStatus());
    printField(out, "PageOffset", handle.hasPageOffset(), handle.getPageOffset());
    printField(out, "HandleId", handle.hasHandleId(), handle.getHandleId());
    printField(out, "Id", handle.hasId(), handle.getId());
    printField(out, "Country", handle.hasCountry(), handle.getCountry());
    printField(out, "Service", handle.hasService(), handle.getService());
    printField(out, "UncanonicalizedId", handle.hasUncanonicalizedId(),
               handle.getUncanonicalizedId());
    return out;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
