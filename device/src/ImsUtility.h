#ifndef QUELT_IMS_IMSUTILITY_H
#define QUELT_IMS_IMSUTILITY_H

#include <plist/plist.h>

#include <string>

namespace quelt {
namespace ims {

enum PlistFileFormat {
    PLIST_FILE_XML,
    PLIST_FILE_BINARY,
};

// ASCII upper-case copy of a text.
std::string string_toupper(const std::string &text);
const int PLIST_WRITE_FAILED = 0;
const int PLIST_WRITTEN = 1;
// Writes a property list to a file, replacing it; PLIST_WRITTEN when written,
// PLIST_WRITE_FAILED otherwise.
int plist_write_to_filename(plist_t plist, const std::string &filename, PlistFileFormat format);

} // namespace ims
} // namespace quelt

#endif
