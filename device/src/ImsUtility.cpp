#include "ImsUtility.h"

#include <cstdint>
#include <fstream>

namespace quelt {
namespace ims {

std::string string_toupper(const std::string &text)
{
    std::string upper = text;
    for (char &c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

int plist_write_to_filename(plist_t plist, const std::string &filename, PlistFileFormat format)
{
    if (plist == nullptr)
        return PLIST_WRITE_FAILED;
    char *bytes = nullptr;
    uint32_t length = 0;
    if (format == PLIST_FILE_XML)
        plist_to_xml(plist, &bytes, &length);
    else
        plist_to_bin(plist, &bytes, &length);
    if (bytes == nullptr)
        return PLIST_WRITE_FAILED;
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    out.write(bytes, length);
    out.close();
    if (format == PLIST_FILE_XML)
        plist_to_xml_free(bytes);
    else
        plist_to_bin_free(bytes);
    return out ? PLIST_WRITTEN : PLIST_WRITE_FAILED;
}

} // namespace ims
} // namespace quelt
