#ifndef QUELT_IMS_IMSERRATA_H
#define QUELT_IMS_IMSERRATA_H

#include <ostream>
#include <string>

namespace quelt {
namespace ims {

// Chinese texts of the device library's error codes, one table per part of
// the library.
class ImsErrata {
public:
    enum Category {
        IDEVICE = 1,
        LOCKDOWND = 2,
        NOTIFICATION_PROXY = 3,
        AFC = 4,
        MOBILEBACKUP2 = 5,
    };

    // Never fails: an unknown code or category gives a fixed text.
    static std::string translate(Category category, int code);
    // Writes prefix, "[code]: " and the text as one line, then flushes.
    static void display(std::ostream &out, const std::string &prefix, Category category, int code);
};

} // namespace ims
} // namespace quelt

#endif
