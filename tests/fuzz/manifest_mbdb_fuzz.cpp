// libFuzzer target: arbitrary bytes as the Manifest.mbdb of a backup folder,
// read by the backup's reader discovery. Every record it keeps is then made
// whole, as the other-photo search and the readers may ask: the bytes kept of
// it must read whole again, as the record of its domain.
#include "FuzzScratch.h"
#include "backup.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (fuzzsupport::scratch().write("Manifest.mbdb", data, size).empty())
        return 0;
    auto backup = std::make_shared<commom::details::backup>(fuzzsupport::scratch().path());
    backup->init_app();
    for (const auto &domain : backup->file_records) {
        size_t whole = 0;
        for (const commom::details::mbdb_file_record &record : domain.second)
            whole += record.domain == domain.first;
        if (whole != domain.second.size())
            std::abort();
    }
    return 0;
}
