#include "sms/NativeSmsHandleRecordFilter.h"

namespace {

// The whole text matches ^\+?\d+$.
bool isTelephoneNumber(const std::string &text)
{
    size_t digits = !text.empty() && text[0] == '+' ? 1 : 0;
    if (digits == text.size())
        return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

bool NativeSmsHandleRecordFilter::check(const std::shared_ptr<quelt::sqlite::Record> &record) const
{
    // A live row is a handle whatever it names (an e-mail address, a
    // service's number); a carved one is told from leftovers by its shape.
    if (record->isLive())
        return true;
    auto service = record->getFieldValueByFieldName("service");
    if (!service || !service->isText())
        return false;
    std::string serviceText = service->getTextValue();
    if (serviceText != "SMS" && serviceText != "iMessage")
        return false;
    auto id = record->getFieldValueByFieldName("id");
    return id && id->isText() && isTelephoneNumber(id->getTextValue());
}
