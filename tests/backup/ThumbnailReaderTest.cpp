#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ithmb/IthmbExtractor.h"
#include "IthmbFixture.h"
#include "RecordingTest.h"
#include "ThumbnailFixtures.h"
#include "app_ithmbs.h"
#include "backup.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::Report;
using testsupport::THUMBNAIL_4031_BMP_SIZE;
using testsupport::thumbnails4031;
using Storage = BackupBuilder::Storage;

const std::string CAMERA = "CameraRollDomain";
const std::string THUMBNAILS = "Media/PhotoData/Thumbnails/4031.ithmb";
const std::string THUMBNAILS_3303 = "Media/PhotoData/Thumbnails/3303.ithmb";
const double START = 20;
const double WIDTH = 10;

uint16_t wordAt(const QByteArray &bytes, int offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

class ThumbnailReader : public RecordingTest {
protected:
    // The thumbnail reader that the backup's manifest gives.
    std::shared_ptr<app_ithmbs> readerOf(const BackupBuilder &builder)
    {
        backupObject = std::make_shared<backup>(builder.folder());
        backupObject->init_app();
        for (const auto &reader : backupObject->apps) {
            if (auto thumbnails = std::dynamic_pointer_cast<app_ithmbs>(reader))
                return prepared(thumbnails);
        }
        return nullptr;
    }

    template <class Reader>
    std::shared_ptr<Reader> prepared(std::shared_ptr<Reader> reader)
    {
        reader->progress_start = START;
        reader->progress_width = WIDTH;
        return reader;
    }

    static std::vector<Report> started()
    {
        return {{OP_SCAN, TYPE_PROGRESS, START, "", ""}, {OP_ITHMB, TYPE_STARTED, START, "", ""}};
    }
    static std::vector<Report> finishing(std::vector<Report> reports)
    {
        reports.push_back({OP_SCAN, TYPE_PROGRESS, START + WIDTH, "", ""});
        reports.push_back({OP_ITHMB, TYPE_FINISHED, START + WIDTH, "", ""});
        return reports;
    }
    static Report error(const std::string &msg) { return {OP_ITHMB, TYPE_ERROR, 0, msg, ""}; }

    std::shared_ptr<backup> backupObject;
};

// Only the 4031 file is read, also from a map that holds other thumbnail
// files; a free frame and a partial frame give no image.
TEST_F(ThumbnailReader, TurnsEveryFrameInUseOfThe4031FileIntoABmp)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(CAMERA, THUMBNAILS_3303, std::string(1084 * 2, '\x11'))
        .file(CAMERA, THUMBNAILS, thumbnails4031({true, false, true}) + std::string(100, '\x22'))
        .writeManifestMbdb();
    const auto reader = readerOf(builder);
    ASSERT_TRUE(reader);
    ASSERT_EQ(1u, reader->file_map.size());
    reader->add_file({builder.entries().front().fileID, THUMBNAILS_3303});
    reader->seek("");

    EXPECT_EQ(finishing(started()), recorder.reports());
    ASSERT_EQ(2u, reader->images.size());
    const uint32_t frames[] = {0, 2};
    for (size_t i = 0; i < 2; ++i) {
        const QByteArray &bmp = reader->images[i];
        ASSERT_EQ(int(THUMBNAIL_4031_BMP_SIZE), bmp.size());
        EXPECT_EQ("BM", bmp.left(2));
        const QImage image = QImage::fromData(bmp, "BMP");
        EXPECT_EQ(QSize(90, 120), image.size()) << i;
        // The image starts at source column 15 of the frame's top row.
        EXPECT_EQ(testsupport::ithmbMarkedPixel(frames[i], 0, 15), wordAt(bmp, 54)) << i;
    }
}

TEST_F(ThumbnailReader, AFileShorterThanOneFrameGivesNoImageAndFinishes)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(CAMERA, THUMBNAILS, thumbnails4031({true}).substr(0, testsupport::THUMBNAIL_4031_FRAME_SIZE - 1))
        .writeManifestDb();
    const auto reader = readerOf(builder);
    ASSERT_TRUE(reader);
    reader->seek("");
    EXPECT_EQ(finishing(started()), recorder.reports());
    EXPECT_TRUE(reader->images.empty());
}

TEST_F(ThumbnailReader, ReportsAMissingThumbnailFile)
{
    const std::string stored = thumbnails4031({true});
    const struct {
        const char *name;
        std::vector<std::pair<std::string, Storage>> files;
    } cases[] = {
        {"no file", {}},
        {"other thumbnails only", {{THUMBNAILS_3303, Storage::Flat}}},
        {"not stored", {{THUMBNAILS, Storage::Missing}}},
    };
    for (const auto &c : cases) {
        testsupport::TempDir folder;
        BackupBuilder builder(folder.path());
        for (const auto &file : c.files)
            builder.file(CAMERA, file.first, stored, file.second);
        const auto reader = prepared(std::make_shared<app_ithmbs>(builder.folder()));
        for (const auto &entry : builder.entries())
            reader->add_file({entry.fileID, entry.relativePath});
        const size_t before = recorder.reports().size();
        reader->seek("");

        const auto reports = recorder.reports();
        std::vector<Report> expected = started();
        expected.push_back(error("4031.ithmb not exsit"));
        EXPECT_EQ(expected, std::vector<Report>(reports.begin() + long(before), reports.end())) << c.name;
        EXPECT_TRUE(reader->images.empty()) << c.name;
    }
}

TEST_F(ThumbnailReader, AFileThatCannotBeOpenedReportsTheIncidentThenTheCurrentFolder)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(CAMERA, THUMBNAILS, "", Storage::Missing);
    const std::string path = builder.folder() + "/" + builder.entries().front().fileID;
    testsupport::linkToUnreadableFile(path);
    quelt::ithmb::IthmbExtractor extractor;
    quelt::common::Incident incident;
    extractor.open(path, quelt::ithmb::IthmbExtractor::ITHMBCODE_4031, incident);
    ASSERT_NE(std::string::npos, incident.getMessage().find("' open fail!")) << incident.getMessage();

    const auto reader = prepared(std::make_shared<app_ithmbs>(builder.folder()));
    reader->add_file({builder.entries().front().fileID, THUMBNAILS});
    reader->seek("");
    std::vector<Report> expected = started();
    expected.push_back(error(incident.toString("; ")));
    expected.push_back(error(QDir::currentPath().toStdString()));
    EXPECT_EQ(expected, recorder.reports());
    EXPECT_TRUE(reader->images.empty());
}

// A reader whose extraction of one frame fails, as when the file shrinks
// while it is read.
class FailingOneFrame : public app_ithmbs {
public:
    FailingOneFrame(std::string dir, uint32_t failing) : app_ithmbs(std::move(dir)), failing(failing) {}

protected:
    void extract_image(quelt::ithmb::IthmbExtractor &extractor, uint32_t index, char *out,
                       quelt::common::Incident &incident) override
    {
        if (index == failing)
            incident.set(quelt::common::Incident::FAIL_GENERAL, "frame lost", "test", "extract", 1);
        else
            app_ithmbs::extract_image(extractor, index, out, incident);
    }

private:
    uint32_t failing;
};

TEST_F(ThumbnailReader, AFrameThatFailsCostsOneStepMessageAndTheCategoryFinishes)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(CAMERA, THUMBNAILS, thumbnails4031({true, true, true}));
    const auto reader = prepared(std::make_shared<FailingOneFrame>(builder.folder(), 1));
    reader->add_file({builder.entries().front().fileID, THUMBNAILS});
    reader->seek("");

    quelt::common::Incident lost(quelt::common::Incident::FAIL_GENERAL, "frame lost", "test", "extract", 1);
    std::vector<Report> expected = started();
    expected.push_back({OP_ITHMB, TYPE_MESSAGE, 0, lost.toString("; "), ""});
    EXPECT_EQ(finishing(expected), recorder.reports());
    ASSERT_EQ(2u, reader->images.size());
    EXPECT_EQ(testsupport::ithmbMarkedPixel(0, 0, 15), wordAt(reader->images[0], 54));
    EXPECT_EQ(testsupport::ithmbMarkedPixel(2, 0, 15), wordAt(reader->images[1], 54));
}

} // namespace
