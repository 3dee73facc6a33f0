// libFuzzer target: arbitrary bytes as a phone's sms.db, or an sms.db and
// the write-ahead log beside it (see FuzzPair.h), recovered by the SMS
// seeker (live rows through SQLite, deleted ones carved) into a private
// result database.
#include "FuzzPair.h"
#include "sms/SmsSeeker.h"

#include <cstdint>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::isms::SmsSeeker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path;
    const std::string walPath = fuzzsupport::writePair(data, size, "sms.db", path);
    if (path.empty())
        return 0;
    SmsSeeker seeker(path, "", nullptr, walPath);
    Incident incident;
    seeker.seek(1, incident);
    return 0;
}
