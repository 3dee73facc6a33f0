#include "StringFacility.h"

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

std::string lowered(std::string text)
{
    StringFacility::toLower(text);
    return text;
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
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (asciiUpper(left[i]) != asciiUpper(right[i]))
            return false;
    }
    return true;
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
    if (ignoreCase)
        return startsWith(lowered(text), lowered(prefix), false);
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool StringFacility::endsWith(const std::string &text, const std::string &suffix, bool ignoreCase)
{
    if (ignoreCase)
        return endsWith(lowered(text), lowered(suffix), false);
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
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

} // namespace common
} // namespace quelt
