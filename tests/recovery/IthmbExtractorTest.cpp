#include "ithmb/IthmbExtractor.h"

#include "IthmbFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <vector>

using quelt::common::Incident;
using quelt::ithmb::IthmbExtractor;
using testsupport::ithmbFrame;
using testsupport::ithmbMarkedPixel;
using testsupport::ithmbTrailerFree;
using testsupport::ithmbTrailerInUse;
using testsupport::TempDir;

namespace {

const uint8_t SENTINEL = 0xA5;

// A format's geometry as the thumbnail files and the BMP images define it.
struct Format {
    std::string code;
    uint32_t srcWidth;
    uint32_t srcHeight;
    uint32_t bmpWidth;
    uint32_t frameSize;
    uint32_t rowBytes;
    uint32_t firstColumn;
    uint32_t imageSize;
    uint32_t fileSize;
};

const Format FORMATS[] = {
    {"3303", 24, 22, 22, 1084, 44, 0, 970, 1024},
    {"3304", 32, 25, 25, 1628, 52, 0, 1302, 1356},
    {"3306", 40, 39, 39, 3148, 80, 0, 3122, 3176},
    {"3309", 64, 64, 64, 8220, 128, 0, 8194, 8248},
    {"3310", 80, 75, 75, 12028, 152, 0, 11402, 11456},
    {"3314", 128, 125, 125, 32028, 252, 0, 31502, 31556},
    {"4031", 120, 120, 90, 28828, 180, 15, 21602, 21656},
};

const Format &format4031()
{
    return FORMATS[6];
}

std::string frame(const Format &format, uint32_t frameNo, const std::string &trailer)
{
    return ithmbFrame(
        format.srcWidth, format.srcHeight,
        [frameNo](uint32_t row, uint32_t column) { return ithmbMarkedPixel(frameNo, row, column); }, trailer);
}

std::string inUse(const Format &format, uint32_t frameNo)
{
    return frame(format, frameNo, ithmbTrailerInUse());
}

uint32_t le(const std::vector<uint8_t> &bytes, size_t offset, size_t size)
{
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | bytes.at(offset + i);
    return value;
}

// Output buffer with room to spare, so that writes past the image show.
std::vector<uint8_t> outputFor(const Format &format)
{
    return std::vector<uint8_t>(format.fileSize + 16, SENTINEL);
}

void extract(IthmbExtractor &extractor, uint32_t index, std::vector<uint8_t> &out, Incident &incident)
{
    extractor.extractBmpFileContent(index, reinterpret_cast<char *>(out.data()), incident);
}

void expectFailure(const Incident &incident, const std::string &message, const std::string &function)
{
    EXPECT_EQ(incident.getCode(), Incident::FAIL_GENERAL);
    EXPECT_EQ(incident.getMessage(), message);
    EXPECT_EQ(incident.getFilename(), "src/IthmbExtractor");
    EXPECT_EQ(incident.getFunctionName(), function);
    EXPECT_GT(incident.getLineNo(), 0u);
}

void expectClosed(IthmbExtractor &extractor)
{
    EXPECT_EQ(extractor.getBmpWidth(), 0u);
    EXPECT_EQ(extractor.getBmpHeight(), 0u);
    EXPECT_EQ(extractor.getBmpFileSize(), 0u);
    EXPECT_EQ(extractor.getBmpFileNum(), 0u);
    std::vector<uint8_t> out(8, SENTINEL);
    Incident incident;
    extract(extractor, 0, out, incident);
    expectFailure(incident, "ithmb file not open!", "extractBmpFileContent");
    EXPECT_EQ(out, std::vector<uint8_t>(8, SENTINEL));
}

// Image pixel (row, column) must be the frame's source pixel of that row at
// the format's first kept column plus column.
void expectPixelsOfFrame(const Format &format, const std::vector<uint8_t> &out, uint32_t frameNo)
{
    for (uint32_t row = 0; row < format.srcHeight; ++row) {
        for (uint32_t column = 0; column < format.rowBytes / 2; ++column) {
            size_t offset = 54 + row * format.rowBytes + column * 2;
            ASSERT_EQ(le(out, offset, 2), ithmbMarkedPixel(frameNo, row, format.firstColumn + column))
                << format.code << " row " << row << " column " << column;
        }
    }
}

} // namespace

TEST(IthmbExtractor, EveryFormatTurnsFramesIntoTopDownBmps)
{
    for (const Format &format : FORMATS) {
        SCOPED_TRACE(format.code);
        TempDir dir;
        std::string frame0 = inUse(format, 0);
        ASSERT_EQ(frame0.size(), format.frameSize);
        testsupport::writeFile(dir.file("thumbs"), frame0 + inUse(format, 1));

        IthmbExtractor extractor;
        Incident incident(Incident::FAIL_GENERAL);
        extractor.open(dir.file("thumbs"), format.code, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(extractor.getIthmbCode(), format.code);
        EXPECT_EQ(extractor.getBmpWidth(), format.bmpWidth);
        EXPECT_EQ(extractor.getBmpHeight(), format.srcHeight);
        EXPECT_EQ(extractor.getBmpFileSize(), format.fileSize);
        ASSERT_EQ(extractor.getBmpFileNum(), 2u);

        std::vector<uint8_t> out = outputFor(format);
        extract(extractor, 1, out, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");

        EXPECT_EQ(out[0], 'B');
        EXPECT_EQ(out[1], 'M');
        const struct {
            size_t offset, size;
            uint32_t value;
        } fields[] = {
            {2, 4, format.fileSize}, {6, 4, 0},  {10, 4, 54},  {14, 4, 40},
            {18, 4, format.bmpWidth}, {22, 4, 0u - format.srcHeight}, {26, 2, 1}, {28, 2, 16},
            {30, 4, 0}, {34, 4, format.imageSize}, {38, 4, 2834}, {42, 4, 2834}, {46, 4, 0}, {50, 4, 0},
        };
        for (const auto &field : fields)
            EXPECT_EQ(le(out, field.offset, field.size), field.value) << "header offset " << field.offset;

        expectPixelsOfFrame(format, out, 1);
        EXPECT_EQ(out[format.fileSize - 2], 0);
        EXPECT_EQ(out[format.fileSize - 1], 0);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + format.fileSize, out.end()), std::vector<uint8_t>(16, SENTINEL));
    }
}

TEST(IthmbExtractor, Header4031IsByteExact)
{
    TempDir dir;
    testsupport::writeFile(dir.file("4031.ithmb"), inUse(format4031(), 0));
    IthmbExtractor extractor;
    Incident incident;
    extractor.open(dir.file("4031.ithmb"), IthmbExtractor::ITHMBCODE_4031, incident);
    std::vector<uint8_t> out = outputFor(format4031());
    extract(extractor, 0, out, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");

    const std::vector<uint8_t> expected = {
        'B',  'M',  0x98, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
        0x28, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x88, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
        0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62, 0x54, 0x00, 0x00, 0x12, 0x0B, 0x00, 0x00,
        0x12, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 54), expected);
    // Source columns 15 to 104 of the top and the bottom row.
    EXPECT_EQ(le(out, 54, 2), ithmbMarkedPixel(0, 0, 15));
    EXPECT_EQ(le(out, 54 + 178, 2), ithmbMarkedPixel(0, 0, 104));
    EXPECT_EQ(le(out, 54 + 119 * 180, 2), ithmbMarkedPixel(0, 119, 15));
    EXPECT_EQ(le(out, 54 + 119 * 180 + 178, 2), ithmbMarkedPixel(0, 119, 104));
}

TEST(IthmbExtractor, ListsOnlyWholeFramesWithNonZeroTrailer)
{
    const Format &format = format4031();
    std::string lastByteOnly = ithmbTrailerFree();
    lastByteOnly.back() = '\x01';
    TempDir dir;
    testsupport::writeFile(dir.file("thumbs"), inUse(format, 0) + frame(format, 1, ithmbTrailerFree()) +
                                                  frame(format, 2, lastByteOnly) +
                                                  inUse(format, 3).substr(0, format.frameSize - 1));

    IthmbExtractor extractor;
    Incident incident;
    extractor.open(dir.file("thumbs"), "4031", incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    ASSERT_EQ(extractor.getBmpFileNum(), 2u);

    const uint32_t framesOfImages[] = {0, 2};
    for (uint32_t index = 0; index < 2; ++index) {
        std::vector<uint8_t> out = outputFor(format);
        extract(extractor, index, out, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        expectPixelsOfFrame(format, out, framesOfImages[index]);
    }

    std::vector<uint8_t> out = outputFor(format);
    extract(extractor, 2, out, incident);
    expectFailure(incident, "index[2] overflow!", "extractBmpFileContent");
    EXPECT_EQ(out, std::vector<uint8_t>(format.fileSize + 16, SENTINEL));
}

TEST(IthmbExtractor, FileShorterThanOneFrameOpensWithoutImages)
{
    for (uint32_t size : {0u, format4031().frameSize - 1}) {
        TempDir dir;
        testsupport::writeFile(dir.file("thumbs"), inUse(format4031(), 0).substr(0, size));
        IthmbExtractor extractor;
        Incident incident;
        extractor.open(dir.file("thumbs"), "4031", incident);
        EXPECT_TRUE(incident.succeeded()) << size;
        EXPECT_EQ(extractor.getBmpFileNum(), 0u);
        EXPECT_EQ(extractor.getBmpFileSize(), 21656u);

        std::vector<uint8_t> out = outputFor(format4031());
        extract(extractor, 0, out, incident);
        expectFailure(incident, "index[0] overflow!", "extractBmpFileContent");
    }
}

TEST(IthmbExtractor, FailedOpenLeavesOnlyTheCode)
{
    TempDir dir;
    testsupport::writeFile(dir.file("good"), inUse(format4031(), 0));
    const struct {
        std::string path, code, message;
    } cases[] = {
        {dir.file("good"), "1234", "ithmbCode '1234' not supports!"},
        {dir.file("missing"), "4031", "ithmbFilename '" + dir.file("missing") + "' open fail!"},
        {dir.path(), "3303", "ithmbFilename '" + dir.path() + "' read fail!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " " + c.code);
        IthmbExtractor extractor;
        Incident incident;
        extractor.open(dir.file("good"), "4031", incident);
        ASSERT_TRUE(incident.succeeded());

        extractor.open(c.path, c.code, incident);
        expectFailure(incident, c.message, "open");
        EXPECT_EQ(extractor.getIthmbCode(), c.code);
        expectClosed(extractor);
    }
}

TEST(IthmbExtractor, CodeComesFromTheLastFourDigitsOfTheFileName)
{
    TempDir dir;
    const struct {
        std::string name, code;
    } accepted[] = {{"4031.ITHMB", "4031"}, {"54031.ithmb", "4031"}, {"F3303.Ithmb", "3303"}};
    for (const auto &c : accepted) {
        SCOPED_TRACE(c.name);
        const Format &format = c.code == "4031" ? format4031() : FORMATS[0];
        testsupport::writeFile(dir.file(c.name), inUse(format, 0));
        IthmbExtractor extractor;
        Incident incident;
        extractor.open(dir.file(c.name), incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(extractor.getIthmbCode(), c.code);
        EXPECT_EQ(extractor.getBmpFileNum(), 1u);
    }

    for (const std::string name : {"31.ithmb", "4031.ithmb.bak", "4031ithmb", "40a1.ithmb"}) {
        SCOPED_TRACE(name);
        testsupport::writeFile(dir.file(name), inUse(format4031(), 0));
        IthmbExtractor extractor;
        Incident incident;
        extractor.open(dir.file(name), incident);
        expectFailure(incident, "ithmbFilename '" + dir.file(name) + "' invalid!", "open");
        EXPECT_EQ(extractor.getIthmbCode(), "");
        expectClosed(extractor);
    }
}

// The file-name rule is the pattern below; random short names built from the
// characters that matter must get the same answer from the extractor.
TEST(IthmbExtractor, FileNameRuleFollowsItsPattern)
{
    const std::regex pattern("^.*[\\\\|/]?(\\d{4})\\.ithmb", std::regex::ECMAScript | std::regex::icase);
    const std::string alphabet = "0123456789.ithmbITHMB/\\|\n\rx\xe9";
    const std::string endings[] = {"", ".ithmb", ".ITHMB", "4031.ithmb", "403.ithmb", "4031.ithm"};
    std::mt19937 random(2024);
    TempDir dir;
    for (int n = 0; n < 3000; ++n) {
        std::string name(random() % 8, ' ');
        for (char &c : name)
            c = alphabet[random() % alphabet.size()];
        std::string path = dir.path() + "/" + name + endings[random() % 6];
        std::smatch match;
        bool matches = std::regex_match(path, match, pattern);

        IthmbExtractor extractor;
        Incident incident;
        extractor.open(path, incident);
        EXPECT_EQ(incident.getMessage() == "ithmbFilename '" + path + "' invalid!", !matches) << path;
        EXPECT_EQ(extractor.getIthmbCode(), matches ? match[1].str() : "") << path;
    }

    // Far longer than any file system allows: fails cleanly either way.
    for (const std::string ending : {"/4031.ithmb", "/4031"}) {
        IthmbExtractor extractor;
        Incident incident;
        extractor.open(dir.path() + "/" + std::string(100000, 'a') + ending, incident);
        EXPECT_FALSE(incident.succeeded());
        EXPECT_EQ(extractor.getIthmbCode(), ending == "/4031" ? "" : "4031");
    }
}

TEST(IthmbExtractor, FrameCutOffAfterOpenFailsToExtract)
{
    const Format &format = format4031();
    TempDir dir;
    testsupport::writeFile(dir.file("thumbs"), inUse(format, 0) + inUse(format, 1));
    IthmbExtractor extractor;
    Incident incident;
    extractor.open(dir.file("thumbs"), "4031", incident);
    ASSERT_EQ(extractor.getBmpFileNum(), 2u);

    std::filesystem::resize_file(dir.file("thumbs"), format.frameSize + 100);
    std::vector<uint8_t> out = outputFor(format);
    extract(extractor, 1, out, incident);
    expectFailure(incident, "index[1] read fail!", "extractBmpFileContent");
    EXPECT_EQ(out, std::vector<uint8_t>(format.fileSize + 16, SENTINEL));

    extract(extractor, 0, out, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    expectPixelsOfFrame(format, out, 0);
}

TEST(IthmbExtractor, ReopenAndClose)
{
    TempDir dir;
    testsupport::writeFile(dir.file("a"), inUse(format4031(), 0) + inUse(format4031(), 1));
    testsupport::writeFile(dir.file("b"), inUse(FORMATS[0], 0));
    IthmbExtractor extractor;
    expectClosed(extractor);
    Incident incident;
    extractor.open(dir.file("a"), "4031", incident);
    extractor.open(dir.file("b"), "3303", incident);
    ASSERT_TRUE(incident.succeeded());
    EXPECT_EQ(extractor.getIthmbCode(), "3303");
    EXPECT_EQ(extractor.getBmpWidth(), 22u);
    EXPECT_EQ(extractor.getBmpFileNum(), 1u);

    extractor.close();
    EXPECT_EQ(extractor.getIthmbCode(), "");
    expectClosed(extractor);
}
