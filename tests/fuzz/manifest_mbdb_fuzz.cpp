// libFuzzer target: arbitrary bytes as the Manifest.mbdb of a backup folder,
// read by the backup's reader discovery.
#include "FuzzScratch.h"
#include "backup.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (fuzzsupport::scratch().write("Manifest.mbdb", data, size).empty())
        return 0;
    auto backup = std::make_shared<commom::details::backup>(fuzzsupport::scratch().path());
    backup->init_app();
    return 0;
}
