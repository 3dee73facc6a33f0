// File names of an export, and the picture and attachment exports: naming,
// conversion, byte copies, what a second export into the same folder does,
// and names that try to leave the folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ExportFiles.h"
#include "QtPrinters.h"
#include "ExportNames.h"
#include "ScopedFileSizeLimit.h"
#include "TempDir.h"
#include "WholeScanFixture.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

QStringList entriesOf(const std::string &folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ExportNames, PageNamesBecomeOneComponentAndRepeatsAreNumbered)
{
    ExportNames names;
    const std::vector<std::pair<QString, QString>> cases = {
        {"张三", "张三.html"},          {"张三", "张三(2).html"},    {"../../etc/x", ".._.._etc_x.html"},
        {"a\\b", "a_b.html"},           {"..", "...html"},           {"", "_.html"},
        {"line\nbreak", "line_break.html"}, {"Bob", "Bob.html"},     {"bob", "bob(2).html"},
        {"x(2)", "x(2).html"},          {"x", "x.html"},             {"x", "x(3).html"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names.claim(c.first, ".html"), c.second) << c.first.toStdString();

    const QString longName = names.claim(QString(300, QChar(0x957F)), ".html");
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(".html"));
}

TEST(ExportNames, CopiesTakeTheLastComponentAndRefuseEmptyOrDotNames)
{
    ExportNames names;
    const std::vector<std::pair<QString, QString>> cases = {
        {"Accounts/ACC/Media/MEDIA-A/Recording.m4a", "Recording.m4a"},
        {"Recording.m4a", "Recording(2).m4a"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"a\\..", QString()},
        {"..", QString()},
        {".", QString()},
        {"folder/", QString()},
        {".hidden", ".hidden"},
        {".hidden", ".hidden(2)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names.claimCopy(c.first), c.second) << c.first.toStdString();
}

WchatAttachDataItem photo(const char *caption, const std::string &bytes, int check = 0)
{
    WchatAttachDataItem item;
    item.caption = caption;
    item.imageBytes = QByteArray::fromStdString(bytes);
    item.checkState = check;
    return item;
}

TEST(ExportFiles, PhotosBecomePngFilesNamedByTheirTileNumber)
{
    TempDir dir;
    const std::string bmp = testsupport::imageBytes("BMP");
    const std::vector<WchatAttachDataItem> tiles = {photo("1", bmp), photo("2", bmp), photo("3", bmp, 2),
                                                    photo("4", "not an image", 2)};
    // A file of an earlier export is replaced.
    writeFile(dir.file("3.png"), "old");
    ExportOutcome outcome;
    exportPhotos(QString::fromStdString(dir.path()), exportedItems(tiles, false), outcome);
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"3.png"}));
    QImage written;
    ASSERT_TRUE(written.load(QString::fromStdString(dir.file("3.png")), "PNG"));
    EXPECT_EQ(written.size(), QImage::fromData(QByteArray::fromStdString(bmp)).size());

    // On a full disk the picture fails and the earlier one stays whole.
    writeFile(dir.file("3.png"), "old");
    ExportOutcome full;
    {
        testsupport::ScopedFileSizeLimit room(16);
        exportPhotos(QString::fromStdString(dir.path()), exportedItems(tiles, false), full);
    }
    EXPECT_EQ(full.written, 0);
    EXPECT_EQ(readFile(dir.file("3.png")), "old");
}

TEST(ExportFiles, CopiesKeepTheBytesAndNeverReplaceAnEarlierExport)
{
    TempDir source;
    TempDir dir;
    const std::string jpeg = testsupport::imageBytes("JPEG");
    writeFile(source.file("a.jpg"), jpeg);
    writeFile(source.file("b.jpg"), "second picture");
    const QString a = QString::fromStdString(source.file("a.jpg"));
    const QString b = QString::fromStdString(source.file("b.jpg"));
    const QString folder = QString::fromStdString(dir.path());

    ExportOutcome first;
    exportCopies(folder, {{a, "1.png"}}, first);
    EXPECT_EQ(first.written, 1);
    EXPECT_EQ(readFile(dir.file("1.png")), jpeg);

    // Another phone's pictures into the same folder: its "1.png" is another
    // file and takes the next number; the first phone's stays.
    const std::vector<CopyItem> other = {{b, "1.png"}, {b, "2.png"}, {QString::fromStdString(source.file("gone")), "3.png"}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first export" : "the same export again");
        ExportOutcome second;
        exportCopies(folder, other, second);
        EXPECT_EQ(second.written, 2);
        EXPECT_EQ(second.failed, 1) << "a missing source";
        EXPECT_EQ(readFile(dir.file("1.png")), jpeg);
        EXPECT_EQ(readFile(dir.file("1(2).png")), "second picture");
        EXPECT_EQ(readFile(dir.file("2.png")), "second picture");
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"1(2).png", "1.png", "2.png"}));
    }
}

TEST(ExportFiles, ALinkAtAnOutputNameIsReplacedNeverWrittenThrough)
{
    TempDir source;
    TempDir outside;
    TempDir dir;
    writeFile(source.file("picture"), "exported bytes");
    writeFile(outside.file("victim"), "not to be touched");
    const QString folder = QString::fromStdString(dir.path());
    const QString victim = QString::fromStdString(outside.file("victim"));
    const auto plant = [&](const char *name, const QString &target) {
        QFile::remove(folder + "/" + name);
        ASSERT_TRUE(QFile::link(target, folder + "/" + name));
    };
    const auto isPlainFile = [&](const char *name) {
        const QFileInfo info(folder + "/" + name);
        return info.isFile() && !info.isSymLink();
    };

    for (const QString &target : {victim, QString::fromStdString(outside.file("nothing-yet"))}) {
        SCOPED_TRACE(target.toStdString());
        plant("1.png", target);
        plant("2.png", target);
        ExportOutcome copies;
        exportCopies(folder, {{QString::fromStdString(source.file("picture")), "1.png"}}, copies);
        ExportOutcome photos;
        exportPhotos(folder, {photo("2", testsupport::imageBytes("BMP"))}, photos);

        EXPECT_EQ(copies.written, 1);
        EXPECT_EQ(photos.written, 1);
        EXPECT_EQ(readFile(outside.file("victim")), "not to be touched");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outside.file("nothing-yet"))));
        EXPECT_TRUE(isPlainFile("1.png"));
        EXPECT_EQ(readFile(dir.file("1.png")), "exported bytes");
        EXPECT_TRUE(isPlainFile("2.png"));
        EXPECT_FALSE(QImage(folder + "/2.png", "PNG").isNull());
    }
}

TEST(ExportFiles, AttachmentNamesStayInsideTheFolderAndRepeatsAreKept)
{
    TempDir source;
    TempDir root;
    writeFile(source.file("one"), "first recording");
    writeFile(source.file("two"), "second recording");
    const QString one = QString::fromStdString(source.file("one"));
    const QString two = QString::fromStdString(source.file("two"));
    const std::string folder = root.file("备忘录附件");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));

    ExportOutcome outcome;
    exportCopies(QString::fromStdString(folder),
                 {{one, "Accounts/ACC/Media/A/Recording.m4a"},
                  {two, "Accounts/ACC/Media/B/Recording.m4a"},
                  {one, "..\\..\\escaped.txt"},
                  {two, "..\\.."},
                  {one, ""}},
                 outcome);
    EXPECT_EQ(outcome.written, 3);
    EXPECT_EQ(outcome.failed, 2);
    EXPECT_EQ(entriesOf(folder), QStringList({"Recording(2).m4a", "Recording.m4a", "escaped.txt"}));
    EXPECT_EQ(readFile(folder + "/Recording.m4a"), "first recording");
    EXPECT_EQ(readFile(folder + "/Recording(2).m4a"), "second recording");
    EXPECT_EQ(entriesOf(root.path()), QStringList({"备忘录附件"})) << "nothing lands beside the folder";
}

TEST(ExportFiles, AThrowingItemCountsAsFailedAndTheWalkGoesOn)
{
    ExportOutcome outcome;
    std::vector<int> done;
    exportEach(std::vector<int>{1, 2, 3}, outcome, [&done](int item) {
        if (item == 2)
            throw std::runtime_error("broken item");
        done.push_back(item);
        return true;
    });
    EXPECT_EQ(done, (std::vector<int>{1, 3}));
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_FALSE(outcome.nothingWritten());
}

} // namespace
