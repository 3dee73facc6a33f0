#include "ithmb/IthmbExtractor.h"

#include "IthmbFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

using quelt::common::Incident;
using quelt::ithmb::IthmbExtractor;

// A 4031 frame that is white in its top row and black below, except for a
// pure red pixel at source column 15 of row 1 (the first kept column).
TEST(IthmbImage, QImageReads4031AsTopDown90By120)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("4031.ithmb"),
                           testsupport::ithmbFrame(
                               120, 120,
                               [](uint32_t row, uint32_t column) -> uint16_t {
                                   if (row == 0)
                                       return 0x7FFF;
                                   return row == 1 && column == 15 ? 0x7C00 : 0;
                               },
                               testsupport::ithmbTrailerInUse()));
    IthmbExtractor extractor;
    Incident incident;
    extractor.open(dir.file("4031.ithmb"), incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    QByteArray bmp(static_cast<int>(extractor.getBmpFileSize()), '\0');
    extractor.extractBmpFileContent(0, bmp.data(), incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");

    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp, "BMP"));
    EXPECT_EQ(image.width(), 90);
    EXPECT_EQ(image.height(), 120);
    // Qt widens 5-bit channels by shifting, so full intensity reads as 248.
    const QRgb white = qRgb(248, 248, 248), red = qRgb(248, 0, 0), black = qRgb(0, 0, 0);
    EXPECT_EQ(image.pixel(0, 0), white);
    EXPECT_EQ(image.pixel(89, 0), white);
    EXPECT_EQ(image.pixel(0, 1), red);
    EXPECT_EQ(image.pixel(1, 1), black);
    EXPECT_EQ(image.pixel(0, 119), black);
}
