#include "common/CommonFacility.h"
#include "common/TimeText.h"
#include "common/Timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>

#include <unistd.h>

using quelt::common::CommonException;
using quelt::common::CommonFacility;
using quelt::common::Incident;
using quelt::common::TimeText;
using quelt::common::Timer;

TEST(CommonFacility, ByteOrder)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    uint32_t swapped = CommonFacility::hToBe32(value);
    uint8_t out[4];
    std::memcpy(out, &swapped, 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(CommonFacility::be32ToH(swapped), value);
    EXPECT_EQ(CommonFacility::hToLe32(value), value);
    EXPECT_EQ(CommonFacility::be16ToH(CommonFacility::hToBe16(0x1234)), 0x1234);
    EXPECT_EQ(CommonFacility::hToBe16(0x1234), 0x3412);
    EXPECT_EQ(CommonFacility::hToBe64(0x0102030405060708ULL), 0x0807060504030201ULL);
    EXPECT_FALSE(CommonFacility::isBigEndian());

    uint8_t buffer[5] = {1, 2, 3, 4, 5};
    CommonFacility::reverse(buffer, 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    CommonFacility::reverse(buffer, 5);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    CommonFacility::reverse(buffer, 4);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{2, 3, 4, 5, 1}));
}

TEST(CommonFacility, HexText)
{
    const uint8_t bytes[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ(CommonFacility::toHexString(bytes, 3), "00ab10");
    EXPECT_EQ(CommonFacility::toHexString(bytes, 0), "");
    EXPECT_EQ(CommonFacility::toHexString(int64_t(-1)), "-00000001");
    EXPECT_EQ(CommonFacility::toHexString(int64_t(4886718345LL)), "0000000123456789");

    uint8_t parsed[3] = {9, 9, 9};
    CommonFacility::parseHexString("00aB10f", parsed);
    EXPECT_EQ(std::vector<uint8_t>(parsed, parsed + 3), (std::vector<uint8_t>{0x00, 0xAB, 0x10}));
    uint8_t untouched = 9;
    CommonFacility::parseHexString("a", &untouched);
    EXPECT_EQ(untouched, 9);
}

TEST(CommonFacility, TranslateMakesTheMessageTheDebugInfo)
{
    Incident incident;
    incident.set(-1, "Stat [x] fail!", "src/FileSystemFacility", "getFileSize", 12);
    CommonException e = CommonFacility::translate(incident);
    EXPECT_EQ(e.getCode(), -1);
    EXPECT_EQ(e.getMessage(), "");
    EXPECT_EQ(e.getDebugInfo(), "Stat [x] fail!");
    EXPECT_STREQ(e.what(), "Stat [x] fail!");
    EXPECT_EQ(e.getFilename(), "src/FileSystemFacility");
    EXPECT_EQ(e.getFunctionName(), "getFileSize");
    EXPECT_EQ(e.getLineNo(), 12u);
    EXPECT_STREQ(CommonFacility::translate(Incident()).what(), "unknown reason!");
}

TEST(CommonFacility, CommandLineSplitting)
{
    const std::map<std::string, int> definitions = {{"-o", 1}, {"-v", 0}, {"-z", 2}};
    const struct {
        std::vector<const char *> elements;
        bool result;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> options;
        std::string error;
    } cases[] = {
        {{"prog", "-v", "-o", "out.txt", "file"}, true, {"prog", "file"}, {{"-o", "out.txt"}, {"-v", ""}}, ""},
        {{"prog", "-o", "-v"}, true, {"prog"}, {{"-o", "-v"}}, ""},
        {{"prog", "-x", "--", "-"}, true, {"prog", "-x", "--", "-"}, {}, ""},
        {{"prog", "-v", "a", "-v", "b"}, false, {"prog", "a"}, {{"-v", ""}}, "option '-v' repeated!"},
        {{"prog", "-o"}, false, {"prog"}, {}, "option '-o' invalid!"},
        {{"prog", "-z", "a"}, false, {"prog"}, {}, "option '-z' flags error!"},
        {{}, true, {}, {}, ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> options;
        std::string error;
        bool result = CommonFacility::parseCmdLineParameters(static_cast<int>(c.elements.size()), c.elements.data(),
                                                             definitions, arguments, options, error);
        const std::string label = c.elements.empty() ? "(none)" : c.elements.back();
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(arguments, c.arguments) << label;
        EXPECT_EQ(options, c.options) << label;
        EXPECT_EQ(error, c.error) << label;
    }
}

TEST(CommonFacility, CommandLineAppendsToEarlierResults)
{
    const char *elements[] = {"b", "-v"};
    std::vector<std::string> arguments = {"a"};
    std::map<std::string, std::string> options = {{"-v", "x"}};
    std::string error;
    EXPECT_FALSE(CommonFacility::parseCmdLineParameters(2, elements, {{"-v", 0}}, arguments, options, error));
    EXPECT_EQ(arguments, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(error, "option '-v' repeated!");
}

TEST(CommonFacility, CapacityTexts)
{
    const struct {
        uint64_t bytes;
        const char *text;
        const char *floatText;
    } cases[] = {
        {0, "0Kib", "0.00"},
        {1023, "0Kib", "1023.00"},
        {1024, "1Kib", "1024.00"},
        {1025, "1Kib", "1.00K"},
        {1536, "1Kib", "1.50K"},
        {1048576, "1Mib0Kib", "1024.00K"},
        {1049600, "1Mib1Kib", "1.00M"},
        {1073741824ULL, "1Gib0Mib", "1024.00M"},
        {3221225472ULL + 5242880ULL, "3Gib5Mib", "3.00G"},
        {1099511627776ULL, "1024Gib0Mib", "1024.00G"},
        {2199023255552ULL, "2048Gib0Mib", "2.00T"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CommonFacility::formatCapacity(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(CommonFacility::formatCapacityToFloat(c.bytes), c.floatText) << c.bytes;
    }
}

TEST(CommonFacility, LocalTimeAndSuperUser)
{
    EXPECT_TRUE(std::regex_match(CommonFacility::localTime(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    EXPECT_EQ(CommonFacility::runningAsSuperUser(), ::geteuid() == 0);
}

TEST(Timer, DurationTexts)
{
    const struct {
        uint64_t milliseconds;
        const char *text;
    } cases[] = {
        {0, "0ms"},
        {500, "500ms"},
        {5000, "5s0ms"},
        {59999, "59s999ms"},
        {60000, "1m0s0ms"},
        {62005, "1m2s5ms"},
        {3600000, "1h0m0s0ms"},
        {3723456, "1h2m3s456ms"},
        {90061001, "25h1m1s1ms"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Timer::format(c.milliseconds), c.text) << c.milliseconds;
    EXPECT_EQ(Timer::format(3723456, 3), "1h2");
    EXPECT_EQ(Timer::format(500, 40), "500ms");
    EXPECT_EQ(Timer::format(500, 0), "");
}

TEST(TimeText, WholeSecondsOfUtcAndTheMagnitudeCap)
{
    const int64_t lastSecond = static_cast<int64_t>(TimeText::MAX_SECONDS) - 1;
    EXPECT_EQ(TimeText::of(0, TimeText::UTC), "1970-01-01 00:00:00");
    EXPECT_EQ(TimeText::of(-1, TimeText::UTC), "1969-12-31 23:59:59");
    EXPECT_EQ(TimeText::of(TimeText::DISPLAY_OFFSET, TimeText::UTC), "1970-01-01 08:00:00");
    EXPECT_EQ(TimeText::of(lastSecond, TimeText::UTC), "9999-12-31 23:59:59");
    // A year the C library cannot hold has no text.
    EXPECT_EQ(TimeText::of(std::numeric_limits<int64_t>::max(), TimeText::UTC), "");

    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {1.9, "1970-01-01 00:00:01"},
        {-3661.5, "1970-01-01 01:01:01"},
        {static_cast<double>(lastSecond), "9999-12-31 23:59:59"},
        {TimeText::MAX_SECONDS, ""},
        {-TimeText::MAX_SECONDS, ""},
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeText::ofMagnitude(c.seconds, TimeText::UTC), c.text) << c.seconds;
}

TEST(TimeText, SecondsOfAUtcDateAcrossLeapRulesAndEras)
{
    const struct {
        int fields[6];
        int64_t seconds;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0}, 0},
        {{1969, 12, 31, 23, 59, 59}, -1},
        {{2000, 2, 29, 12, 0, 0}, 951825600},
        {{2100, 3, 1, 0, 0, 0}, 4107542400}, // 2100 has no leap day
        {{1600, 1, 1, 0, 0, 0}, -11676096000},
        {{9999, 12, 31, 23, 59, 59}, 253402300799},
    };
    for (const auto &c : cases) {
        const int *f = c.fields;
        EXPECT_EQ(TimeText::secondsOfUtc(f[0], f[1], f[2], f[3], f[4], f[5]), c.seconds) << f[0] << "-" << f[1];
    }
}
