#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "backup_manage.h"

namespace {

int makeSample(const QString &searchFolder)
{
    QProcess maker;
    maker.start(QCoreApplication::applicationDirPath() + "/make_sample_backup", {searchFolder});
    return maker.waitForFinished(30000) ? maker.exitCode() : -1;
}

QStringList everything(const QString &folder)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        found << it.next();
    found.sort();
    return found;
}

TEST(SampleBackup, IsMadeIntoAnEmptySearchFolderAndListedByTheCatalogue)
{
    QTemporaryDir searchFolder;
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    commom::details::backup_manage catalogue;
    catalogue.init({searchFolder.path().toStdString()}, QDir::tempPath().toStdString());
    const auto listed = catalogue.list_all_backup_details();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.begin()->first, searchFolder.filePath("loomfix-sample").toStdString());
    EXPECT_EQ(listed.begin()->second->device_name, "Loomfix 样例 iPhone");

    // A second run finds the sample and changes nothing.
    const QStringList before = everything(searchFolder.path());
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    EXPECT_EQ(everything(searchFolder.path()), before);
}

TEST(SampleBackup, NeverWritesBesideAUsersBackup)
{
    QTemporaryDir searchFolder;
    QDir(searchFolder.path()).mkpath("00008030-users-own");
    QFile info(searchFolder.filePath("00008030-users-own/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<plist/>");
    info.close();
    const QStringList before = everything(searchFolder.path());
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    EXPECT_EQ(everything(searchFolder.path()), before);
}

} // namespace
