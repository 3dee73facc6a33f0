/*
 * Pins down what the static helpers of StringFacility return for splitting, trimming, ASCII case,
 * comparison, replacement, the printable table and UTF-8 in both directions. Most tests walk a
 * local table of inputs and expected results, and the failure text names the row. The UTF-8 tests
 * build on one another: bytes become 32-bit code points plus a count of skipped bytes, code points
 * become bytes again, and washing keeps the text that decodes and is printable. The tests share no
 * state and can run in any order.
 */
#include "common/StringFacility.h"

#include <gtest/gtest.h>

using quelt::common::StringFacility;

namespace {
std::string utf8(std::initializer_list<uint32_t> codePoints)
{
    return StringFacility::transformFromUnicodeToUtf8(std::vector<uint32_t>(codePoints));
}

// Passes the size along with the pointer, so a zero byte inside the text is decoded like any other
// instead of ending it.
std::vector<uint32_t> decode(const std::string &bytes, uint32_t &skipped)
{
    return StringFacility::transformFromUtf8ToUnicode(bytes.data(), bytes.size(), skipped);
}
} // namespace

TEST(StringFacility, Split)
{
    // Leading, trailing and doubled delimiters yield no empty tokens, so ",a,,b," gives just a and
    // b. The delimiters form a set: with " \t" either character separates. With no delimiters the
    // whole text is one token, unless it is empty, which gives none.
    const struct {
        std::string text;
        std::string delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"a b", "", {"a b"}},
        {"", "", {}},
        {"id INTEGER\tPRIMARY", " \t", {"id", "INTEGER", "PRIMARY"}},
    };
    for (const auto &c : cases) {
        // The leftover entry shows that split replaces what the vector held; appending to it would
        // fail every row.
        std::vector<std::string> tokens = {"stale"};
        StringFacility::split(c.text, tokens, c.delimiters);
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

TEST(StringFacility, Trim)
{
    // The characters to strip are a set too, not a sequence: "()" takes "(" off the left end of
    // "(a)" and ")" off the right. An empty set strips nothing.
    const struct {
        std::string text;
        std::string characters;
        std::string trimmed;
        std::string left;
        std::string right;
    } cases[] = {
        {" \tx y \r\n", StringFacility::WHITESPACE, "x y", "x y \r\n", " \tx y"},
        {"    ", StringFacility::WHITESPACE, "", "", ""},
        {"", StringFacility::WHITESPACE, "", "", ""},
        {" x ", "", " x ", " x ", " x "},
        {"(a)", "()", "a", "a)", "(a"},
    };
    for (const auto &c : cases) {
        // Each trim works in place, so each needs its own copy of the text.
        std::string trimmed = c.text, left = c.text, right = c.text;
        StringFacility::trim(trimmed, c.characters);
        StringFacility::ltrim(left, c.characters);
        StringFacility::rtrim(right, c.characters);
        EXPECT_EQ(trimmed, c.trimmed) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
}

// Only a-z and A-Z change, whatever the locale: bytes of UTF-8 sequences stay intact.
TEST(StringFacility, CaseChangesTouchAsciiLettersOnly)
{
    std::string all;
    // The counter is an int because a char cannot hold 256, and the loop would never end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string upper = all, lower = all;
    StringFacility::toUpper(upper);
    StringFacility::toLower(lower);
    for (int b = 0; b < 256; ++b) {
        // The two cases lie 32 apart in ASCII: 'a' is 97 and 'A' is 65. Bytes from 128 up are
        // expected back as they were, and they are compared as unsigned char because plain char
        // may be signed.
        const unsigned char expectedUpper = (b >= 'a' && b <= 'z') ? b - 32 : b;
        const unsigned char expectedLower = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        EXPECT_EQ(static_cast<unsigned char>(upper[b]), expectedUpper) << b;
        EXPECT_EQ(static_cast<unsigned char>(lower[b]), expectedLower) << b;
    }
    std::string text = "straße é 中";
    StringFacility::toUpper(text);
    EXPECT_EQ(text, "STRAßE é 中");
}

TEST(StringFacility, ComparisonsAndAffixes)
{
    EXPECT_TRUE(StringFacility::caseInsensitiveCompare("Integer", "INTEGER"));
    EXPECT_FALSE(StringFacility::caseInsensitiveCompare("int", "integer"));
    // These bytes are 0x20 apart, like an ASCII letter pair, and are the two cases of one letter
    // in Latin-1; they still must not compare equal.
    EXPECT_FALSE(StringFacility::caseInsensitiveCompare("\xe9", "\xc9"));
    EXPECT_TRUE(StringFacility::caseInsensitiveCompare("", ""));

    // The last argument asks for case to be ignored. An affix longer than the text never matches,
    // and an empty one does.
    EXPECT_TRUE(StringFacility::startsWith("CREATE TABLE", "create", true));
    EXPECT_FALSE(StringFacility::startsWith("CREATE TABLE", "create", false));
    EXPECT_TRUE(StringFacility::startsWith("CREATE TABLE", "CREATE", false));
    EXPECT_FALSE(StringFacility::startsWith("CREATE", "CREATE TABLE", false));
    EXPECT_TRUE(StringFacility::startsWith("x", "", false));

    EXPECT_TRUE(StringFacility::endsWith("sms.db", ".DB", true));
    EXPECT_FALSE(StringFacility::endsWith("sms.db", ".DB", false));
    EXPECT_FALSE(StringFacility::endsWith("db", "sms.db", false));
    EXPECT_TRUE(StringFacility::endsWith("db", "", false));

    // The pattern has to cover the whole text: in "Table_12" the final 2 is left over, so the
    // match fails.
    EXPECT_TRUE(StringFacility::match("Table_1", "[a-z]+_[0-9]", true));
    EXPECT_FALSE(StringFacility::match("Table_1", "[a-z]+_[0-9]", false));
    EXPECT_FALSE(StringFacility::match("Table_12", "[A-Za-z]+_[0-9]", false));
}

TEST(StringFacility, FindAndReplace)
{
    // Text just put in is not searched again: "aaa" with "a" turned into "aa" stops after 3
    // replacements at six letters. An empty search string replaces nothing and counts 0.
    const struct {
        std::string text;
        std::string search;
        std::string replacement;
        std::string result;
        size_t count;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"a-b-c", "-", "", "abc", 2},
        {"abab", "ab", "b", "bb", 2},
        {"abc", "x", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(StringFacility::findAndReplace(text, c.search, c.replacement), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST(PrintableTable, DropsExactlyTheNonPrintableRanges)
{
    uint32_t dropped = 0;
    uint32_t ranges = 0;
    bool previousDropped = false;
    // A 16-bit counter would wrap from 0xFFFF to 0 and loop forever, hence the wider type and the
    // cast.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const bool isDropped = !StringFacility::isUcs2Printable(static_cast<uint16_t>(c));
        dropped += isDropped;
        // A range is counted at its first dropped value, the one that follows a kept value.
        // Starting with previousDropped false lets the range at 0 count as well.
        ranges += isDropped && !previousDropped;
        previousDropped = isDropped;
    }
    EXPECT_EQ(dropped, 10909u);
    EXPECT_EQ(ranges, 373u);
}

TEST(PrintableTable, SamplePoints)
{
    // Both ends are inclusive. Many borders are pinned from both sides here and in keptRanges:
    // 0x0009 and 0x000B are dropped while 0x000A, the line feed, is kept.
    const std::pair<uint32_t, uint32_t> droppedRanges[] = {
        {0x0000, 0x0009}, {0x000B, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x05F5, 0x0605},
        {0x061C, 0x061D}, {0x06DD, 0x06DD}, {0x070E, 0x070F}, {0x200B, 0x200F}, {0x202A, 0x202E},
        {0x2060, 0x206F}, {0xD7FC, 0xF8FF}, {0xFEFF, 0xFEFF}, {0xFFEF, 0xFFFB}, {0xFFFE, 0xFFFF},
        // assigned after Unicode 6.2
        {0x037F, 0x037F}, {0x0528, 0x052F}, {0x08A1, 0x08A1}, {0x20BB, 0x20CF}, {0x2700, 0x2700},
        {0x4DB6, 0x4DBF}, {0x9FCD, 0x9FFF}, {0xA78F, 0xA78F}, {0xA7AB, 0xA7F7},
    };
    for (const auto &range : droppedRanges) {
        for (uint32_t c = range.first; c <= range.second; ++c)
            EXPECT_FALSE(StringFacility::isUcs2Printable(static_cast<uint16_t>(c))) << std::hex << c;
    }
    const std::pair<uint32_t, uint32_t> keptRanges[] = {
        {0x000A, 0x000A}, {0x0020, 0x007E}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x180E, 0x180E},
        {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x303F},
        {0x0526, 0x0526}, {0x08A0, 0x08A0}, {0x20BA, 0x20BA}, {0x9FCC, 0x9FCC}, {0xA7AA, 0xA7AA},
        {0x4E00, 0x9FCC}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF60},
    };
    for (const auto &range : keptRanges) {
        for (uint32_t c = range.first; c <= range.second; ++c)
            EXPECT_TRUE(StringFacility::isUcs2Printable(static_cast<uint16_t>(c))) << std::hex << c;
    }
}

TEST(StringFacility, Utf8Decoding)
{
    // The skipped count is in bytes, not sequences. E4 B8 AD decodes as 0x4000 + 0xE00 + 0x2D =
    // 0x4E2D, whereas E4 B8 followed by A skips 2 bytes and still yields the A. Literals such as
    // "\xc3" "A" are split because the A would otherwise be read as a further hex digit.
    const struct {
        std::string bytes;
        std::vector<uint32_t> codePoints;
        uint32_t skipped;
    } cases[] = {
        {"A\x7f", {0x41, 0x7F}, 0},
        {"\xc3\xa9", {0xE9}, 0},
        {"\xe4\xb8\xad", {0x4E2D}, 0},
        {"\xf0\x9f\x98\x80", {0x1F600}, 0},
        {"\xed\xa0\x80", {0xD800}, 0},                 // surrogates decode; washing drops them
        {"\xf7\xbf\xbf\xbf", {0x1FFFFF}, 0},           // beyond U+10FFFF still decodes
        {"\xc0\x80", {}, 2},                           // over-long
        {"\xe0\x80\xaf", {}, 3},                       // over-long
        {"\xf0\x80\x80\xaf", {}, 4},                   // over-long
        {"\xe4\xb8", {}, 2},                           // cut short at the end
        {"\xf0\x9f\x98", {}, 3},                       // cut short at the end
        {"\xc3", {}, 1},                               // cut short at the end
        {"\x80" "A\xbf", {0x41}, 2},                   // lone continuation bytes
        {"\xc3" "A", {0x41}, 1},                       // lead byte without continuation
        {"\xe4\xb8" "A", {0x41}, 2},
        {"\xf8\x88\x80\x80" "A", {0x41}, 4},           // five-byte lead
        {std::string("a\0b", 3), {0x61, 0, 0x62}, 0},
    };
    for (const auto &c : cases) {
        // Starts at a value no row expects, so a decoder that leaves the count unset or only adds
        // to it is noticed.
        uint32_t skipped = 99;
        EXPECT_EQ(decode(c.bytes, skipped), c.codePoints) << testing::PrintToString(c.bytes);
        EXPECT_EQ(skipped, c.skipped) << testing::PrintToString(c.bytes);
    }
}

TEST(StringFacility, Utf8Encoding)
{
    // The pairs are the first and last code points of each encoded length, from one byte up to
    // four. Values above 0x10FFFF are left out without a substitute, although the decoder can
    // produce them, so those do not survive a round trip.
    EXPECT_EQ(utf8({0x41, 0x7F}), "A\x7f");
    EXPECT_EQ(utf8({0x80, 0x7FF}), "\xc2\x80\xdf\xbf");
    EXPECT_EQ(utf8({0x800, 0xFFFF}), "\xe0\xa0\x80\xef\xbf\xbf");
    EXPECT_EQ(utf8({0x10000, 0x10FFFF}), "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
    EXPECT_EQ(utf8({0x110000, 0xFFFFFFFF}), "");
    EXPECT_EQ(utf8({}), "");

    // A text far longer than any internal buffer survives a round trip.
    std::string text;
    // Alternates 5-byte and 3-byte pieces, 1500 of each, which makes 12000 bytes.
    for (int i = 0; i < 3000; ++i)
        text += i % 2 ? "\xe4\xb8\xad" : "a\xf0\x9f\x98\x80";
    uint32_t skipped = 0;
    EXPECT_EQ(StringFacility::transformFromUnicodeToUtf8(decode(text, skipped)), text);
    EXPECT_EQ(skipped, 0u);
}

TEST(StringFacility, WashUtf8)
{
    // Line feed is kept while tab and carriage return go, as in the printable table. Dropped
    // characters leave no blank behind, so their neighbours join up.
    const struct {
        std::string text;
        std::string washed;
    } cases[] = {
        {"A\n\xe4\xb8\xad\xe3\x80\x80", "A\n\xe4\xb8\xad\xe3\x80\x80"},  // A, LF, U+4E2D, U+3000 stay
        {"a\tb\rc", "abc"},
        {std::string("x\0y", 3), "xy"},
        {"a\xe2\x80\x8b" "b\xef\xbb\xbf" "c\xee\x80\x80" "d", "abcd"},   // U+200B, U+FEFF, U+E000
        {"hi\xf0\x9f\x98\x80!", "hi\xf0\x9f\x98\x80!"},                  // an emoji stays
        {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbb", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbb"},  // U+1F44D U+1F3FB, a thumb and its tone
        {"a\xf3\xb0\x80\x80" "b\xf0\x9f\xbf\xbf", "ab"},                 // U+F0000 (private use), U+1FFFF
        {"\x80ok\xe4\xb8", "ok"},                                         // stray and truncated bytes
        {"a\xed\xa0\x80" "b", "ab"},                                      // encoded surrogate
        {"\xc2\xa0\xe1\x9a\x80\xe1\xa0\x8e", "\xc2\xa0\xe1\x9a\x80\xe1\xa0\x8e"},  // U+00A0, U+1680, U+180E
        {"\xcd\xbf", ""},                                                 // U+037F, assigned after 6.2
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StringFacility::washUtf8(c.text), c.washed) << testing::PrintToString(c.text);
}
