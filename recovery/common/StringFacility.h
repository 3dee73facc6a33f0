#ifndef QUELT_COMMON_STRINGFACILITY_H
#define QUELT_COMMON_STRINGFACILITY_H

#include <cstdint>
#include <string>
#include <vector>

namespace quelt {
namespace common {

// Operations on byte strings holding UTF-8 or ASCII text.
class StringFacility {
public:
    static const char *const WHITESPACE;

    // Every maximal run of non-delimiter characters; no token is empty.
    static void split(std::string text, std::vector<std::string> &tokens, const std::string &delimiters);
    static void ltrim(std::string &text, const std::string &characters);
    static void rtrim(std::string &text, const std::string &characters);
    static void trim(std::string &text, const std::string &characters);
    // Change the ASCII letters only, whatever the process locale.
    static void toUpper(std::string &text);
    static void toLower(std::string &text);
    // Equality ignoring ASCII case.
    static bool caseInsensitiveCompare(const std::string &left, const std::string &right);
    // Texts of one length that differ in one byte at most, ASCII case
    // aside: a name one damaged byte changed.
    static bool withinOneByte(const std::string &left, const std::string &right);
    // Whole-text ECMAScript match.
    static bool match(const std::string &text, const std::string &pattern, bool caseInsensitive);
    static bool startsWith(const std::string &text, const std::string &prefix, bool ignoreCase);
    static bool endsWith(const std::string &text, const std::string &suffix, bool ignoreCase);
    // Replaces every occurrence left to right; an empty search text replaces nothing.
    static size_t findAndReplace(std::string &text, const std::string &search, const std::string &replacement);

    // Decodes UTF-8, skipping (and counting) malformed bytes.
    static std::vector<uint32_t> transformFromUtf8ToUnicode(const char *bytes, uint64_t length, uint32_t &skipped);
    static std::string transformFromUnicodeToUtf8(const std::vector<uint32_t> &codePoints);
    static bool isUcs2Printable(uint16_t codePoint);
    // Keeps only printable characters: of the Basic Multilingual Plane, and
    // of the planes beyond it that texts hold (emoji among them).
    static std::string washUtf8(std::string text);
};

} // namespace common
} // namespace quelt

#endif
