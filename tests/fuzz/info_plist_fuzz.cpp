// libFuzzer target: arbitrary bytes as a backup's Info.plist, read for the
// backup's device name, last backup date and serial number.
#include "FuzzScratch.h"
#include "backup_manage.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzsupport::scratch().write("Info.plist", data, size);
    if (path.empty())
        return 0;
    commom::details::backup_manage::search_backup_details(path);
    return 0;
}
