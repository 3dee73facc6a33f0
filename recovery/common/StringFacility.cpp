#include "common/StringFacility.h"

#include "common/PrintableTable.h"

#include <regex>

namespace quelt {
namespace common {

const char *const StringFacility::WHITESPACE = " \t\r\n";

namespace {
char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text holds part at offset; text must be long enough. Only the
// compared characters are read, never a copy of the whole text.
bool equalPart(const std::string &text, size_t offset, const std::string &part, bool ignoreCase)
{
    for (size_t i = 0; i < part.size(); ++i) {
        char c = text[offset + i];
        if (ignoreCase ? asciiUpper(c) != asciiUpper(part[i]) : c != part[i])
            return false;
    }
    return true;
}
} // namespace

void StringFacility::split(std::string text, std::vector<std::string> &tokens, const std::string &delimiters)
{
    tokens.clear();
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            tokens.push_back(text.substr(start));
            return;
        }
        tokens.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
}

void StringFacility::ltrim(std::string &text, const std::string &characters)
{
    if (characters.empty())
        return;
    size_t first = text.find_first_not_of(characters);
    text.erase(0, first == std::string::npos ? text.size() : first);
}

void StringFacility::rtrim(std::string &text, const std::string &characters)
{
    if (characters.empty())
        return;
    size_t last = text.find_last_not_of(characters);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void StringFacility::trim(std::string &text, const std::string &characters)
{
    ltrim(text, characters);
    rtrim(text, characters);
}

void StringFacility::toUpper(std::string &text)
{
    for (char &c : text)
        c = asciiUpper(c);
}

void StringFacility::toLower(std::string &text)
{
    for (char &c : text)
        c = asciiLower(c);
}

bool StringFacility::caseInsensitiveCompare(const std::string &left, const std::string &right)
{
    return left.size() == right.size() && equalPart(left, 0, right, true);
}

bool StringFacility::withinOneByte(const std::string &left, const std::string &right)
{
    if (left.size() != right.size())
        return false;
    size_t differing = 0;
    for (size_t at = 0; at < left.size() && differing <= 1; ++at)
        differing += asciiUpper(left[at]) != asciiUpper(right[at]);
    return differing <= 1;
}

bool StringFacility::match(const std::string &text, const std::string &pattern, bool caseInsensitive)
{
    auto flags = std::regex::ECMAScript;
    if (caseInsensitive)
        flags |= std::regex::icase;
    return std::regex_match(text, std::regex(pattern, flags));
}

bool StringFacility::startsWith(const std::string &text, const std::string &prefix, bool ignoreCase)
{
    return text.size() >= prefix.size() && equalPart(text, 0, prefix, ignoreCase);
}

bool StringFacility::endsWith(const std::string &text, const std::string &suffix, bool ignoreCase)
{
    return text.size() >= suffix.size() && equalPart(text, text.size() - suffix.size(), suffix, ignoreCase);
}

size_t StringFacility::findAndReplace(std::string &text, const std::string &search, const std::string &replacement)
{
    if (search.empty())
        return 0;
    size_t count = 0;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at)) {
        text.replace(at, search.size(), replacement);
        at += replacement.size();
        ++count;
    }
    return count;
}

namespace {
bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}
} // namespace

std::vector<uint32_t> StringFacility::transformFromUtf8ToUnicode(const char *bytes, uint64_t length,
                                                                 uint32_t &skipped)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    std::vector<uint32_t> codePoints;
    codePoints.reserve(static_cast<size_t>(length));
    skipped = 0;
    uint64_t i = 0;
    // A malformed sequence drops the bytes examined so far; `width` is how many.
    auto accept = [&](uint32_t codePoint, uint32_t minimum, uint32_t width) {
        if (codePoint < minimum)
            skipped += width;
        else
            codePoints.push_back(codePoint);
        i += width;
    };
    auto skip = [&](uint32_t width) {
        skipped += width;
        i += width;
    };
    while (i < length) {
        const unsigned char b0 = b[i];
        if (b0 < 0x80) {
            codePoints.push_back(b0);
            ++i;
        } else if (b0 <= 0xBF || i + 1 >= length || !isContinuation(b[i + 1])) {
            skip(1);
        } else if ((b0 & 0xE0) == 0xC0) {
            accept(((b0 & 0x1Fu) << 6) | (b[i + 1] & 0x3Fu), 0x80, 2);
        } else if (i + 2 >= length || !isContinuation(b[i + 2])) {
            skip(2);
        } else if ((b0 & 0xF0) == 0xE0) {
            accept(((b0 & 0x0Fu) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu), 0x800, 3);
        } else if (i + 3 >= length || !isContinuation(b[i + 3])) {
            skip(3);
        } else if ((b0 & 0xF8) != 0xF0) {
            skip(4);
        } else {
            accept(((b0 & 0x07u) << 18) | ((b[i + 1] & 0x3Fu) << 12) | ((b[i + 2] & 0x3Fu) << 6) |
                       (b[i + 3] & 0x3Fu),
                   0x10000, 4);
        }
    }
    return codePoints;
}

std::string StringFacility::transformFromUnicodeToUtf8(const std::vector<uint32_t> &codePoints)
{
    std::string text;
    text.reserve(codePoints.size());
    for (uint32_t c : codePoints) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0xFFFF) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

bool StringFacility::isUcs2Printable(uint16_t codePoint)
{
    return ((NON_PRINTABLE_UCS2[codePoint >> 3] >> (codePoint & 7)) & 1) == 0;
}

namespace {

// Beyond the Basic Multilingual Plane, the planes of characters a phone's
// text holds (emoji and their skin tones, historic scripts, CJK extensions)
// and the tags and variation selectors of emoji sequences; not the private
// use planes, nor the two noncharacters that end each plane.
const uint32_t FIRST_SUPPLEMENTARY = 0x10000;
const uint32_t LAST_OF_TERTIARY_PLANE = 0x3FFFF;
const uint32_t FIRST_TAG = 0xE0000;
const uint32_t LAST_VARIATION_SELECTOR = 0xE01EF;
const uint32_t PLANE_NONCHARACTERS = 0xFFFE;

bool printableBeyondBmp(uint32_t c)
{
    const bool inPlane = (c >= FIRST_SUPPLEMENTARY && c <= LAST_OF_TERTIARY_PLANE)
        || (c >= FIRST_TAG && c <= LAST_VARIATION_SELECTOR);
    return inPlane && (c & PLANE_NONCHARACTERS) != PLANE_NONCHARACTERS;
}

} // namespace

std::string StringFacility::washUtf8(std::string text)
{
    uint32_t skipped = 0;
    std::vector<uint32_t> decoded = transformFromUtf8ToUnicode(text.data(), text.size(), skipped);
    std::vector<uint32_t> kept;
    kept.reserve(decoded.size());
    for (uint32_t c : decoded) {
        if (c <= 0xFFFF ? isUcs2Printable(static_cast<uint16_t>(c)) : printableBeyondBmp(c))
            kept.push_back(c);
    }
    return transformFromUnicodeToUtf8(kept);
}

} // namespace common
} // namespace quelt
