#include "sms/SmsMessage.h"

namespace quelt {
namespace sqlite {
namespace isms {

std::shared_ptr<SmsMessage> SmsMessage::translate(const Record &record)
{
    auto message = carvedRow(record, &SmsMessage::setRowId);
    // A live cell's texts are shown as the live read shows them.
    const bool wash = !record.isLive();
#define QUELT_CARVE(Type, Stem, Bit, Column, Carved)                                               \
    if (Carved)                                                                                    \
        carveColumn(record, *message, Column, Bit, &SmsMessage::set##Stem, wash);
    QUELT_SMS_MESSAGE_FIELDS(QUELT_CARVE)
#undef QUELT_CARVE
    return message;
}

const std::vector<std::string> &SmsMessage::columns()
{
    static const std::vector<std::string> named = namedColumns({QUELT_SMS_MESSAGE_FIELDS(QUELT_SMS_COLUMN_NAME)});
    return named;
}

std::ostream &operator<<(std::ostream &out, const SmsMessage &message)
{
    printField(out, "PageNumber", message.hasPageNumber(), message.getPageNumber());
    printDeletedStatus(out, message.getDeletedStatus());
#define QUELT_PRINT(Type, Stem, Bit, Column, Carved)                                               \
    printField(out, #Stem, message.has##Stem(), message.get##Stem());
    QUELT_SMS_MESSAGE_FIELDS(QUELT_PRINT)
#undef QUELT_PRINT
    return out;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
