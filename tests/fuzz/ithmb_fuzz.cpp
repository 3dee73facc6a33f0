// libFuzzer target: the first byte picks a thumbnail format, the other bytes
// are the .ithmb file; every frame in use is turned into a BMP image.
#include "FuzzScratch.h"
#include "ithmb/IthmbExtractor.h"

#include <cstdint>
#include <string>
#include <vector>

using quelt::common::Incident;
using quelt::ithmb::IthmbExtractor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string *const codes[] = {
        &IthmbExtractor::ITHMBCODE_3303, &IthmbExtractor::ITHMBCODE_3304, &IthmbExtractor::ITHMBCODE_3306,
        &IthmbExtractor::ITHMBCODE_3309, &IthmbExtractor::ITHMBCODE_3310, &IthmbExtractor::ITHMBCODE_3314,
        &IthmbExtractor::ITHMBCODE_4031};
    if (size == 0)
        return 0;
    const std::string &code = *codes[data[0] % (sizeof codes / sizeof codes[0])];
    const std::string path = fuzzsupport::scratch().write("F" + code + "_1.ithmb", data + 1, size - 1);
    if (path.empty())
        return 0;
    IthmbExtractor extractor;
    Incident incident;
    extractor.open(path, code, incident);
    if (!incident.succeeded())
        return 0;
    std::vector<char> bmp(extractor.getBmpFileSize());
    for (uint32_t i = 0; i < extractor.getBmpFileNum(); ++i)
        extractor.extractBmpFileContent(i, bmp.data(), incident);
    return 0;
}
