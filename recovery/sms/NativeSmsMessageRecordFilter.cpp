#include "sms/NativeSmsMessageRecordFilter.h"

#include <cctype>

namespace {

// Whether the text begins with a GUID: 8-4-4-4-12 hexadecimal digits.
bool startsWithGuid(const std::string &text)
{
    const char *const shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    size_t i = 0;
    for (; shape[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (shape[i] == '-' ? c != '-' : !std::isxdigit(c))
            return false;
    }
    return true;
}

} // namespace

bool NativeSmsMessageRecordFilter::check(const std::shared_ptr<quelt::sqlite::Record> &record) const
{
    auto handleId = record->getFieldValueByFieldName("handle_id");
    if (!handleId || !handleId->isInteger())
        return false;
    // Every message has a date: leftovers of cleared rows do not.
    auto date = record->getFieldValueByFieldName("date");
    if (!date || !date->isInteger())
        return false;
    // A live message may have no text (a picture sent alone); a carved one
    // without text is no message told from leftovers. A stale copy of a row
    // read with its columns shifted shows the row's GUID where its text
    // should be.
    auto text = record->getFieldValueByFieldName("text");
    if (record->isLive() && (!text || text->isNull()))
        return true;
    return text && text->isText() && !text->getTextValue().empty() &&
           !startsWithGuid(text->getTextValue());
}
