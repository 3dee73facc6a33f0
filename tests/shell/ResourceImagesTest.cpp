#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every picture name the user interface's sources use, as they write it
// (":/new/image/res/..." or ":new/image/res/...", frame numbers as %d or %1).
QSet<QString> namesInSources()
{
    const QRegularExpression name(":/?new/image/res/[A-Za-z0-9_%.\\-]+\\.(png|jpg)");
    QSet<QString> names;
    for (const char *folder : {"shell", "results", "resources"}) {
        QDirIterator files(QString(LOOMFIX_SOURCE_DIR) + "/" + folder, {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile source(files.next());
            if (!source.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(source.readAll());
            for (auto match = name.globalMatch(text); match.hasNext();)
                names.insert(match.next().captured());
        }
    }
    return names;
}

TEST(ResourceImages, EveryNameTheSourcesUseResolves)
{
    const QSet<QString> names = namesInSources();
    EXPECT_GT(names.size(), 10);
    for (const QString &used : names) {
        // A frame series resolves when some frame number gives a picture.
        bool found = false;
        for (int frame = 0; frame <= 9 && !found; ++frame) {
            QString path = used;
            path.replace("%d", QString::number(frame)).replace("%1", QString::number(frame));
            found = !QPixmap(path).isNull();
            if (path == used)
                break;
        }
        EXPECT_TRUE(found) << used.toStdString();
    }
}

TEST(ResourceImages, PicturesHaveTheSizesThePagesAreBuiltAround)
{
    const struct {
        const char *name;
        QSize size;
    } fixed[] = {
        {"backupreconnect.png", {160, 40}},  {"page_04.png", {631, 311}},     {"bg-fj-01.png", {128, 128}},
        {"bg-fj-03.png", {128, 128}},        {"ico-yinpin.png", {90, 90}},     {"ico-shipin.png", {90, 90}},
        {"ico-tupian.png", {90, 90}},        {"pic-wfxwenjian.png", {300, 240}}, {"unknown.png", {40, 40}},
        {"backupitunes.png", {218, 16}},     {"btn_back_01.png", {140, 30}},   {"group.jpg", {46, 46}},
    };
    for (const auto &f : fixed)
        EXPECT_EQ(QPixmap(QString(":/new/image/res/") + f.name).size(), f.size) << f.name;
    EXPECT_EQ(QPixmap(":/new/image/res/backupstart.png").width(), 200);
    // The short form without the slash names the same picture.
    EXPECT_EQ(QPixmap(":new/image/res/unknown.png").size(), QSize(40, 40));
}

TEST(ResourceImages, PageAssetsLieBesideTheApplicationFolder)
{
    const QString resources = QCoreApplication::applicationDirPath() + "/../Resources/";
    for (const char *asset : {"css/bootstrap.css", "css/style.css", "css/stylesms.css", "js/jquery-1.11.3.min.js",
                              "images/faces05.png", "images/icon-tri0.png", "images/icon-tri1.png",
                              "images/pic-wuneirong-01.png", "images/videob.png"})
        EXPECT_TRUE(QFile::exists(resources + asset)) << asset;
}

} // namespace
