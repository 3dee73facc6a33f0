// libFuzzer target: arbitrary bytes as a phone's sms.db, recovered by the SMS
// seeker (live rows through SQLite, deleted ones carved) into a private
// result database.
#include "FuzzScratch.h"
#include "sms/SmsSeeker.h"

#include <cstdint>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::isms::SmsSeeker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzsupport::scratch().write("sms.db", data, size);
    if (path.empty())
        return 0;
    SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(1, incident);
    return 0;
}
