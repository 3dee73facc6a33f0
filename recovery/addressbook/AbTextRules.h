#ifndef QUELT_SQLITE_IAB_ABTEXTRULES_H
#define QUELT_SQLITE_IAB_ABTEXTRULES_H

#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace iab {

// The acceptance rules for the e-mail and phone columns of carved address-book
// rows. Each pattern is matched by hand rather than with std::regex: libstdc++'s
// matcher recurses once per character, and a carved text can be 64 KB long.
// Character classes are ASCII only, as the ECMAScript patterns they replace are
// in the "C" locale.
class AbTextRules {
public:
    // The whole text matches "^[\w\.-]+@(?:[\w-]+\.)*[a-z]{2,4}$", ignoring case.
    static bool isEmailAddress(const std::string &text);

    // The distinct numbers of a phone column: hyphens removed, pieces split on
    // blanks and tabs, longest pieces first, international prefixes dropped.
    // False with no numbers when the column holds fewer than 4 pieces; true
    // otherwise, even when no piece yields a number.
    static bool tidyTelnos(const std::string &phones, std::vector<std::string> &numbers);

    // The number one piece stands for by its prefix: an international prefix
    // ("+", "00", "011") and the country code go, a leading trunk "0" goes;
    // false when it yields none.
    static bool takeNumber(const std::string &piece, std::string &number);
};

} // namespace iab
} // namespace sqlite
} // namespace quelt

#endif
