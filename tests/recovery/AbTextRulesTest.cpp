#include "addressbook/AbTextRules.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

using quelt::sqlite::iab::AbTextRules;

namespace {

// The patterns the hand-written rules stand for, as the standard library reads them.
const std::regex EMAIL("^[\\w\\.-]+@(?:[\\w-]+\\.)*[a-z]{2,4}$", std::regex::ECMAScript | std::regex::icase);
// A country code of the ITU list: 1 and 7, the two-digit codes, and three
// digits for every other code.
const std::string COUNTRY_CODE = "(?:1|7|20|27|3[0-469]|4[0135-9]|5[1-8]|6[0-6]|8[1246]|9[0-58]|[2-689][0-9]{2})";
const std::regex PREFIX_011("^(011" + COUNTRY_CODE + ")(.+)$");
const std::regex PREFIX_00("^(00" + COUNTRY_CODE + ")(.+)$");
const std::regex PREFIX_PLUS("^(\\+" + COUNTRY_CODE + ")(.+)$");

// Letters and digits with their ASCII neighbours, the pattern's punctuation,
// line terminators, NUL and bytes of multi-byte UTF-8 and Latin-1 letters.
const std::string ALPHABET = std::string("aAzZmQ0193_.-@+ \t\n\r/:[`{") + '\0' + "\x80\xb5\xc3\xe9\xff";

bool takeNumberByRegex(const std::string &piece, std::string &number)
{
    if (piece.size() < 4)
        return false;
    const std::regex *prefix = nullptr;
    if (piece.compare(0, 3, "011") == 0)
        prefix = &PREFIX_011;
    else if (piece.compare(0, 2, "00") == 0)
        prefix = &PREFIX_00;
    else if (piece[0] == '+')
        prefix = &PREFIX_PLUS;
    if (!prefix) {
        number = piece[0] == '0' ? piece.substr(1) : piece;
        return true;
    }
    std::smatch match;
    if (!std::regex_match(piece, match, *prefix))
        return false;
    number = match[2].str();
    return true;
}

class Generator {
public:
    std::string from(const std::string &characters, size_t maxLength)
    {
        std::string text(random_() % (maxLength + 1), ' ');
        for (char &c : text)
            c = pick(characters);
        return text;
    }

    // Up to two random edits over the whole alphabet, so that near misses are common.
    std::string mutate(std::string text)
    {
        for (unsigned edits = random_() % 3; edits > 0; --edits) {
            size_t at = text.empty() ? 0 : random_() % text.size();
            switch (random_() % 3) {
            case 0:
                text.insert(at, 1, pick(ALPHABET));
                break;
            case 1:
                if (!text.empty())
                    text[at] = pick(ALPHABET);
                break;
            default:
                if (!text.empty())
                    text.erase(at, 1);
            }
        }
        return text;
    }

    std::string emailLike()
    {
        std::string text = from("aZ0_.-", 3) + "@";
        for (unsigned labels = random_() % 3; labels > 0; --labels)
            text += from("aB9_-", 3) + ".";
        return mutate(text + from("aZmQ", 5));
    }

    std::string pieceLike()
    {
        static const std::string prefixes[] = {"", "0", "00", "011", "01", "0110", "+", "+0"};
        return mutate(prefixes[random_() % 8] + from("0912", 3) + from(ALPHABET, 4));
    }

private:
    char pick(const std::string &characters) { return characters[random_() % characters.size()]; }

    std::mt19937 random_{20240611};
};

// Each byte value in each place of a template ('?' marks the place).
std::vector<std::string> everyByteIn(const std::vector<std::string> &templates)
{
    std::vector<std::string> texts;
    for (const std::string &pattern : templates)
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = pattern;
            text[text.find('?')] = static_cast<char>(byte);
            texts.push_back(text);
        }
    return texts;
}

// Both return what the standard library's answer was.
bool expectEmailRuleAgrees(const std::string &text)
{
    bool expected = std::regex_match(text, EMAIL);
    EXPECT_EQ(AbTextRules::isEmailAddress(text), expected) << '"' << text << '"';
    return expected;
}

bool expectNumberRuleAgrees(const std::string &piece)
{
    std::string expected, actual;
    bool taken = takeNumberByRegex(piece, expected);
    EXPECT_EQ(AbTextRules::takeNumber(piece, actual), taken) << '"' << piece << '"';
    if (taken) {
        EXPECT_EQ(actual, expected) << '"' << piece << '"';
    }
    return taken;
}

// Every byte in every template, then generated texts, a quarter of them
// unstructured; both answers must be well represented for the comparison to
// mean anything.
void expectAgreement(const std::vector<std::string> &templates, std::string (Generator::*generate)(),
                     bool (*expectAgrees)(const std::string &))
{
    Generator generator;
    unsigned matches = 0, total = 0;
    for (const std::string &text : everyByteIn(templates)) {
        matches += expectAgrees(text);
        ++total;
    }
    for (; total < 40000; ++total)
        matches += expectAgrees(total % 4 ? (generator.*generate)() : generator.from(ALPHABET, 10));
    EXPECT_GT(matches, total / 10);
    EXPECT_LT(matches, total * 9 / 10);
}

} // namespace

TEST(AbTextRules, EmailRuleAcceptsWhatItsPatternAccepts)
{
    expectAgreement({"?a@b.cd", "a?@b.cd", "a@?b.cd", "a@b?.cd", "a@b.?d", "a@b.c?", "a@bc?", "a@b-?.cd", "?", "a@?"},
                    &Generator::emailLike, expectEmailRuleAgrees);
}

TEST(AbTextRules, NumberRuleAcceptsWhatItsPrefixPatternsAccept)
{
    expectAgreement({"011?9x", "0119?x", "01199?", "00?9x", "009?x", "0099?", "+?9x", "+9?x", "+99?", "+99x?", "0?xyz",
                     "?123"},
                    &Generator::pieceLike, expectNumberRuleAgrees);
}

TEST(AbTextRules, EmailCases)
{
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {
        {"john.doe@example.com", true},
        {"John.Doe@MAIL.EXAMPLE.COM", true},
        {".-_9@x_1-y.io", true},
        {"a@bc", true},
        {"a@b.info", true},
        {"a@b.museum", false},
        {"a@b.c", false},
        {"a@b.c0m", false},
        {"a@b..com", false},
        {"a@.com", false},
        {"a@b.com.", false},
        {"@b.com", false},
        {"a@@b.com", false},
        {"a@b@c.com", false},
        {"a b@c.com", false},
        {"a@c.com b@d.com", false},
        {"a@c.com\n", false},
        {"\xc3\xa9@c.com", false},
        {"a@c\xc3\xa9.com", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AbTextRules::isEmailAddress(c.text), c.accepted) << c.text;
}

TEST(AbTextRules, NumberCases)
{
    const struct {
        const char *piece;
        const char *number; // nullptr: no number
    } cases[] = {
        {"+8613812345678", "13812345678"},
        {"+15551234567", "5551234567"},
        {"+79161234567", "9161234567"},
        {"+353871234567", "871234567"},
        {"+4915112345678", "15112345678"},
        {"+2012345678", "12345678"},
        {"+1234", "234"},
        {"+12", nullptr},
        {"+123", "23"},
        {"+3531", "1"},
        {"+353", nullptr},
        {"+35x1234", nullptr},
        {"+0123456", nullptr},
        {"+1023456", "023456"},
        {"0015551234567", "5551234567"},
        {"011447911123456", "7911123456"},
        {"008613812345678", "13812345678"},
        {"00861", "1"},
        {"0086", nullptr},
        {"0006123456", nullptr},
        {"01186123456", "123456"},
        {"0118612345\r", nullptr},
        {"0110123456", nullptr},
        {"01023456789", "1023456789"},
        {"0123", "123"},
        {"(010)12345678", "(010)12345678"},
        {"86138", "86138"},
        {"123", nullptr},
    };
    for (const auto &c : cases) {
        std::string number;
        EXPECT_EQ(AbTextRules::takeNumber(c.piece, number), c.number != nullptr) << c.piece;
        if (c.number) {
            EXPECT_EQ(number, c.number) << c.piece;
        }
    }
}

TEST(AbTextRules, TidyTelnos)
{
    const std::string n = "13812345678";
    const struct {
        std::string phones;
        bool accepted;
        std::vector<std::string> numbers;
    } cases[] = {
        {n + " +86 138-1234-5678 +86" + n + " 86" + n, true, {n, "86" + n}},
        {"+15551234567 15551234567 555-123-4567 x", true, {"5551234567", "15551234567"}},
        {"12345678 x y " + n, true, {n}},
        {"(010)12345678 010-1234-5678 +8612345678 12345678", true, {"(010)12345678", "1012345678"}},
        {"  " + n + "\t\t13912345678 \t a b ", true, {n, "13912345678"}},
        {"12345678901 10987654321 a b", true, {"12345678901", "10987654321"}},
        {"01234567890 0654321 012345 x", true, {"1234567890", "654321"}},
        {"+0123456 0001234567 01101234567 +86123", true, {}},
        {n + " 13912345678 +8613712345678", false, {}},
        {n + "-" + n + " - - - -", false, {}},
        {"", false, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> numbers{"stale"};
        EXPECT_EQ(AbTextRules::tidyTelnos(c.phones, numbers), c.accepted) << c.phones;
        EXPECT_EQ(numbers, c.numbers) << c.phones;
    }
}

// A carved column can be tens of kilobytes; the rules must neither recurse per
// character nor give a different answer there.
TEST(AbTextRules, LongTexts)
{
    const size_t length = 100000;
    std::string email = std::string(length - 12, 'a') + "@example.com";
    EXPECT_TRUE(AbTextRules::isEmailAddress(email));
    std::string labels = "a@";
    while (labels.size() < length)
        labels += "ab-1.";
    EXPECT_TRUE(AbTextRules::isEmailAddress(labels + "com"));
    EXPECT_FALSE(AbTextRules::isEmailAddress(labels + ".com"));
    email[length / 2] = '\n';
    EXPECT_FALSE(AbTextRules::isEmailAddress(email));

    const std::string digits(length, '5');
    std::vector<std::string> numbers;
    EXPECT_TRUE(AbTextRules::tidyTelnos("13812345678 x y +86" + digits, numbers));
    EXPECT_EQ(numbers, (std::vector<std::string>{digits, "13812345678"}));
    EXPECT_TRUE(AbTextRules::tidyTelnos("13812345678 x y 011861\n" + digits, numbers));
    EXPECT_EQ(numbers, (std::vector<std::string>{"13812345678"}));
}
