// libFuzzer target: arbitrary bytes as one WeChat session-cache file.
#include "DecodeHelper.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzsupport::scratch().write("session.cache", data, size);
    if (path.empty())
        return 0;
    quelt::DecodeHelper::stCacheData record;
    quelt::DecodeHelper::parseFile(path.c_str(), record);
    return 0;
}
