#include "AbTextRules.h"

#include "StringFacility.h"

#include <algorithm>

namespace quelt {
namespace sqlite {
namespace iab {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// \w
bool isWordChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// [\w-]
bool isLabelChar(char c)
{
    return isWordChar(c) || c == '-';
}

// [\w\.-]
bool isLocalPartChar(char c)
{
    return isLabelChar(c) || c == '.';
}

bool allOf(const std::string &text, size_t begin, size_t end, bool (*accepts)(char))
{
    return std::all_of(text.begin() + begin, text.begin() + end, accepts);
}

// (?:[\w-]+\.)* over [begin, end), where end is just past the last dot.
bool isLabelSequence(const std::string &text, size_t begin, size_t end)
{
    while (begin < end) {
        size_t dot = text.find('.', begin);
        if (dot == begin || !allOf(text, begin, dot, isLabelChar))
            return false;
        begin = dot + 1;
    }
    return true;
}

// "^(" + <already checked prefix> + "[1-9]{2})(.+)$" with the code at codeStart;
// group 2 becomes the number. ECMAScript's '.' takes every byte but \n and \r.
bool matchCountryCode(const std::string &piece, size_t codeStart, std::string &number)
{
    auto isCodeDigit = [](char c) { return c >= '1' && c <= '9'; };
    size_t rest = codeStart + 2;
    if (piece.size() <= rest || !isCodeDigit(piece[codeStart]) || !isCodeDigit(piece[codeStart + 1]) ||
        piece.find_first_of("\n\r", rest) != std::string::npos)
        return false;
    number = piece.substr(rest);
    return true;
}

// Neither kept yet nor part of a longer kept number.
bool isNewNumber(const std::vector<std::string> &kept, const std::string &number)
{
    return std::none_of(kept.begin(), kept.end(),
                        [&number](const std::string &other) { return other.find(number) != std::string::npos; });
}

} // namespace

bool AbTextRules::isEmailAddress(const std::string &text)
{
    size_t at = text.find('@');
    if (at == 0 || at == std::string::npos || !allOf(text, 0, at, isLocalPartChar))
        return false;
    size_t lastDot = text.rfind('.');
    size_t topLevel = lastDot == std::string::npos || lastDot < at ? at + 1 : lastDot + 1;
    size_t topLevelLength = text.size() - topLevel;
    return topLevelLength >= 2 && topLevelLength <= 4 && allOf(text, topLevel, text.size(), isAsciiLetter) &&
           isLabelSequence(text, at + 1, topLevel);
}

bool AbTextRules::takeNumber(const std::string &piece, std::string &number)
{
    if (piece.size() < 4)
        return false;
    if (common::StringFacility::startsWith(piece, "011", false))
        return matchCountryCode(piece, 3, number);
    if (common::StringFacility::startsWith(piece, "00", false))
        return matchCountryCode(piece, 2, number);
    if (piece[0] == '+')
        return matchCountryCode(piece, 1, number);
    number = piece[0] == '0' ? piece.substr(1) : piece;
    return true;
}

bool AbTextRules::tidyTelnos(const std::string &phones, std::vector<std::string> &numbers)
{
    numbers.clear();
    std::string withoutHyphens = phones;
    withoutHyphens.erase(std::remove(withoutHyphens.begin(), withoutHyphens.end(), '-'), withoutHyphens.end());
    std::vector<std::string> pieces;
    common::StringFacility::split(withoutHyphens, pieces, " \t");
    if (pieces.size() < 4)
        return false;

    // Stable, so that pieces of equal length keep the order of the column.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const std::string &left, const std::string &right) { return left.size() > right.size(); });
    for (const std::string &piece : pieces) {
        std::string number;
        if (takeNumber(piece, number) && number.size() >= 6 && isNewNumber(numbers, number))
            numbers.push_back(number);
    }
    return true;
}

} // namespace iab
} // namespace sqlite
} // namespace quelt
