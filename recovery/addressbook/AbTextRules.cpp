#include "addressbook/AbTextRules.h"

#include "common/StringFacility.h"

#include <algorithm>

namespace quelt {
namespace sqlite {
namespace iab {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// \w
bool isWordChar(char c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '_';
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

// The assigned two-digit country codes of the ITU-T E.164 list; 1 and 7 are
// the one-digit codes, and every other code has three digits.
const char *const TWO_DIGIT_COUNTRY_CODES[] = {"20", "27", "30", "31", "32", "33", "34", "36", "39", "40", "41",
                                               "43", "44", "45", "46", "47", "48", "49", "51", "52", "53", "54",
                                               "55", "56", "57", "58", "60", "61", "62", "63", "64", "65", "66",
                                               "81", "82", "84", "86", "90", "91", "92", "93", "94", "95", "98"};

// Length of the country code at codeStart, 0 when none starts there.
size_t countryCodeLength(const std::string &piece, size_t codeStart)
{
    if (codeStart >= piece.size() || piece[codeStart] < '1' || piece[codeStart] > '9')
        return 0;
    if (piece[codeStart] == '1' || piece[codeStart] == '7')
        return 1;
    const std::string two = piece.substr(codeStart, 2);
    if (std::find(std::begin(TWO_DIGIT_COUNTRY_CODES), std::end(TWO_DIGIT_COUNTRY_CODES), two) !=
        std::end(TWO_DIGIT_COUNTRY_CODES))
        return 2;
    const bool threeDigits =
        piece.size() >= codeStart + 3 && isDigit(piece[codeStart + 1]) && isDigit(piece[codeStart + 2]);
    return threeDigits ? 3 : 0;
}

// The national number after an international prefix ending at codeStart:
// what follows the country code, at least one character and no line break.
bool matchCountryCode(const std::string &piece, size_t codeStart, std::string &number)
{
    const size_t codeLength = countryCodeLength(piece, codeStart);
    const size_t rest = codeStart + codeLength;
    if (codeLength == 0 || piece.size() <= rest || piece.find_first_of("\n\r", rest) != std::string::npos)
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
