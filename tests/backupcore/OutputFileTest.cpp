// Output files and folders against someone who can write into the export
// folder: links at the names of files and folders, planted once or again and
// again while the outputs are written; and the temporaries of failed writes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QtPrinters.h"
#include "ScopedFileSizeLimit.h"
#include "TempDir.h"
#include "output_file.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string USERS = "the user's own bytes";
const std::string COPIED = "copied bytes";
const int RACE_ROUNDS = 3000;
// The rounds in which the folder, too, is put out of place: one in so many.
const int FOLDER_SWAP_EVERY = 4;

QStringList entriesOf(const std::string &folder)
{
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isLink(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).isSymLink();
}

bool isRealFolder(const std::string &path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isDir() && !info.isSymLink();
}

void plantLink(const std::string &target, const std::string &link)
{
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// Writes bytes to path through an output file.
bool writeOutput(const std::string &path, const std::string &bytes)
{
    output_file file;
    return file.open(QString::fromStdString(path), QIODevice::WriteOnly) &&
           file.device()->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size()) &&
           file.commit();
}

// Removes a file, a link or a folder tree, never following a link.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}
void removeTree(const std::string &path)
{
    ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A folder of the user's beside the export, holding a file of theirs and a
// folder named as an export's media folder, and the export's root with a
// file to copy.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetOutside();
        writeFile(root.file("source"), COPIED);
    }

    void resetOutside()
    {
        for (const QString &entry : entriesOf(outside.path()))
            removeTree(outside.file(entry.toStdString()));
        writeFile(outside.file("mine"), USERS);
        ASSERT_EQ(::mkdir(outside.file("files").c_str(), 0777), 0);
    }

    bool outsideUntouched() const
    {
        return entriesOf(outside.path()) == QStringList({"files", "mine"}) &&
               entriesOf(outside.file("files")).isEmpty() && readFile(outside.file("mine")) == USERS;
    }

    TempDir outside;
    TempDir root;
    const QString source = QString::fromStdString(root.file("source"));
};
class OutputFolder : public OutputTest {};
class OutputFile : public OutputTest {};

TEST_F(OutputFolder, ALinkIsRemovedAndARealFolderMadeInItsPlace)
{
    const struct {
        const char *name;
        std::function<void(const std::string &)> before;
        bool made;
    } cases[] = {
        {"missing", [](const std::string &) {}, true},
        {"real", [](const std::string &at) { ASSERT_EQ(::mkdir(at.c_str(), 0777), 0); }, true},
        {"link to a folder", [&](const std::string &at) { plantLink(outside.path(), at); }, true},
        {"dangling link", [&](const std::string &at) { plantLink(outside.file("gone"), at); }, true},
        {"link to a file", [&](const std::string &at) { plantLink(outside.file("mine"), at); }, true},
        {"file", [](const std::string &at) { writeFile(at, "in the way"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root.file(c.name);
        c.before(folder);
        EXPECT_EQ(make_output_folder(QString::fromStdString(folder)), c.made);
        EXPECT_EQ(isRealFolder(folder), c.made);
        EXPECT_EQ(writeOutput(folder + "/page.html", "page"), c.made);
    }
    EXPECT_TRUE(outsideUntouched());
    EXPECT_EQ(readFile(root.file("file")), "in the way");
}

// Every way an output can end: what is at the name afterwards, and never a
// temporary left beside it.
TEST_F(OutputFile, ReplacesFilesAndLinksOnlyWhenWholeAndLeavesNoTemporary)
{
    const std::string folder = root.file("out");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string target = folder + "/page.html";
    const std::string page(100000, 'p');

    EXPECT_TRUE(writeOutput(target, page)) << "a new file";
    EXPECT_EQ(readFile(target), page);

    plantLink(outside.file("mine"), target);
    EXPECT_TRUE(writeOutput(target, "second")) << "a link at the name";
    EXPECT_FALSE(isLink(target));
    EXPECT_EQ(readFile(target), "second");

    {
        output_file dropped;
        ASSERT_TRUE(dropped.open(QString::fromStdString(target), QIODevice::WriteOnly));
        dropped.device()->write("never committed");
    }
    EXPECT_EQ(readFile(target), "second") << "gone without a commit";

    {
        testsupport::ScopedFileSizeLimit full(16);
        EXPECT_FALSE(writeOutput(target, page)) << "a full disk";
    }
    EXPECT_EQ(readFile(target), "second");

    ASSERT_EQ(::mkdir((folder + "/folder.html").c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo((folder + "/fifo.html").c_str(), 0666), 0);
    EXPECT_FALSE(writeOutput(folder + "/folder.html", page)) << "a folder at the name";
    EXPECT_FALSE(writeOutput(folder + "/fifo.html", page)) << "a FIFO at the name";
    for (const char *name : {"/.", "/..", "/"})
        EXPECT_FALSE(writeOutput(folder + name, page)) << name;

    // The folder itself a link, or one above it: refused, nothing written
    // where they lead.
    plantLink(outside.path(), root.file("linked"));
    EXPECT_FALSE(writeOutput(root.file("linked") + "/page.html", page));
    plantLink(outside.path(), root.file("above"));
    EXPECT_FALSE(writeOutput(root.file("above") + "/files/1.png", page));

    EXPECT_EQ(entriesOf(folder), QStringList({"fifo.html", "folder.html", "page.html"}));
    EXPECT_TRUE(outsideUntouched());
}

TEST_F(OutputFile, CopiesKeepOrReplaceAFileAndReplaceALink)
{
    const std::string folder = root.file("out");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const struct {
        const char *name;
        std::function<void(const std::string &)> before;
        existing_output existing;
        output_copy result;
        std::string after;
    } cases[] = {
        {"new", [](const std::string &) {}, existing_output::keep, output_copy::copied, COPIED},
        {"same", [](const std::string &at) { writeFile(at, COPIED); }, existing_output::keep,
         output_copy::same_bytes, COPIED},
        {"other", [](const std::string &at) { writeFile(at, "earlier"); }, existing_output::keep,
         output_copy::other_file, "earlier"},
        {"replaced", [](const std::string &at) { writeFile(at, "earlier"); }, existing_output::replace,
         output_copy::copied, COPIED},
        {"link", [&](const std::string &at) { plantLink(outside.file("mine"), at); }, existing_output::keep,
         output_copy::copied, COPIED},
        {"fifo", [](const std::string &at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, existing_output::keep,
         output_copy::failed, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/" + c.name;
        c.before(target);
        EXPECT_EQ(copy_output_file(source, QString::fromStdString(target), c.existing), c.result);
        EXPECT_FALSE(isLink(target));
        if (!c.after.empty()) {
            EXPECT_EQ(readFile(target), c.after);
        }
    }
    EXPECT_EQ(copy_output_file(QString::fromStdString(root.file("gone")), QString::fromStdString(folder + "/gone")),
              output_copy::failed);
    EXPECT_EQ(entriesOf(folder), QStringList({"fifo", "link", "new", "other", "replaced", "same"}));
    EXPECT_TRUE(outsideUntouched());
}

// A path that steps up with ".." names a place by its text alone: it may
// lead out of the folder it starts in, into a real folder elsewhere. Every
// output refuses it, wherever it leads.
TEST_F(OutputFile, APathThatStepsUpIsRefused)
{
    const std::string folder = root.file("out");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string outsideName = QFileInfo(QString::fromStdString(outside.path())).fileName().toStdString();
    const std::string toOutside = folder + "/../../" + outsideName;
    const struct {
        const char *name;
        std::function<bool(const QString &)> output;
    } outputs[] = {
        {"page", [](const QString &at) { return writeOutput(at.toStdString(), "page"); }},
        {"copy", [&](const QString &at) { return copy_output_file(source, at) != output_copy::failed; }},
        {"folder", [](const QString &at) { return make_output_folder(at); }},
    };
    for (const auto &output : outputs) {
        for (const std::string &path : {toOutside + "/x.html", toOutside + "/files/x.html", folder + "/../x.html",
                                        folder + "/sub/../x.html"}) {
            SCOPED_TRACE(std::string(output.name) + " " + path);
            EXPECT_FALSE(output.output(QString::fromStdString(path)));
        }
    }
    EXPECT_TRUE(entriesOf(folder).isEmpty());
    EXPECT_EQ(entriesOf(root.path()), QStringList({"out", "source"}));
    EXPECT_TRUE(outsideUntouched());
}

// Plants a link to target at name in the folder held open as folder.
void plantAt(int folder, const char *name, const std::string &target)
{
    ::unlinkat(folder, name, 0);
    ::symlinkat(target.c_str(), folder, name);
}

// A second thread plants links as fast as it can at the output names (to a
// file of the user's) while the category folder and its media folder are
// entered and a page and a copy are written into them, round after round;
// once in some rounds it also puts a link (to a folder of the user's that
// holds a folder of the media folder's name) in place of the category folder.
// Nothing outside may change, ever.
TEST_F(OutputFile, APlantingRaceNeverWritesOutsideTheFolder)
{
    const std::string category = root.file("category");
    const std::string media = category + "/files";
    const std::string moved = root.file("moved");

    std::atomic<bool> stop{false};
    std::atomic<int> round{0};
    std::thread planter([&] {
        int swappedIn = -1;
        while (!stop) {
            // Into the real folders only: the planter must not write outside
            // through its own link.
            const int real = ::open(category.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int realMedia = ::openat(real, "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            plantAt(real, "page.html", outside.file("mine"));
            plantAt(realMedia, "copy.png", outside.file("mine"));
            for (int fd : {real, realMedia})
                if (fd >= 0)
                    ::close(fd);
            const int now = round;
            if (now % FOLDER_SWAP_EVERY != 0 || swappedIn == now)
                continue;
            swappedIn = now;
            removeTree(moved);
            if (::rename(category.c_str(), moved.c_str()) == 0)
                ::symlink(outside.path().c_str(), category.c_str());
        }
    });
    int outsideWrites = 0;
    int written = 0;
    for (; round < RACE_ROUNDS; ++round) {
        if (make_output_folder(QString::fromStdString(category)))
            written += writeOutput(category + "/page.html", "page");
        if (make_output_folder(QString::fromStdString(media)))
            written += copy_output_file(source, QString::fromStdString(media + "/copy.png")) == output_copy::copied;
        if (!outsideUntouched()) {
            ++outsideWrites;
            resetOutside();
        }
    }
    stop = true;
    planter.join();
    EXPECT_EQ(outsideWrites, 0) << "rounds of " << RACE_ROUNDS << " that wrote outside";
    EXPECT_GT(written, 0) << "the race left no output through";
    RecordProperty("written", written);
}

} // namespace
