// libFuzzer target: arbitrary bytes as the Manifest.mbdb of a backup folder,
// read by the backup's reader discovery. The readers and the other-photo
// search make a kept record's texts from the bytes kept of it: those must
// read whole again, as the rest of one record.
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
        for (const commom::details::mbdb_record_view &record : domain.second.views()) {
            if (!record.reads_whole())
                std::abort();
        }
    }
    return 0;
}
