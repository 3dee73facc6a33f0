#include <QDir>
#include <QFile>
#include <QTest>
#include <QWebEngineView>
#include <atomic>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "ChatPageWriter.h"
#include "TempDir.h"
#include "WebPageWait.h"

namespace {

using resultstest::plainText;
using resultstest::waitForShownPage;

// A writer whose page writes are in the test's hands: a write can be held
// until the test lets it go.
class ChatPageWriterTest : public ::testing::Test {
protected:
    ChatPageWriter::Write writing(const std::string &text, std::shared_future<void> held = readyFuture())
    {
        return [this, text, held](const std::string &path) {
            ++started;
            held.wait();
            std::ofstream(path) << "<html><body>" << text << "</body></html>";
            ++finished;
        };
    }
    static std::shared_future<void> readyFuture()
    {
        std::promise<void> ready;
        ready.set_value();
        return ready.get_future().share();
    }
    bool waitForShown(const std::function<void()> &start)
    {
        return waitForShownPage(
            [this](std::function<void()> shown) { return QObject::connect(&writer, &ChatPageWriter::shown, shown); },
            &view, start);
    }

    testsupport::TempDir folder;
    const QString file = QString::fromStdString(folder.file("chat.html"));
    QWebEngineView view;
    ChatPageWriter writer{&view, nullptr};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
};

TEST_F(ChatPageWriterTest, OnlyTheNewestRequestIsShown)
{
    std::promise<void> release;
    int shown = 0;
    QObject::connect(&writer, &ChatPageWriter::shown, [&shown] { ++shown; });
    ASSERT_TRUE(waitForShown([&] {
        writer.show(file, writing("first", release.get_future().share()));
        while (started == 0)
            std::this_thread::yield();
        // The second waits behind the first and is replaced by the third.
        writer.show(file, writing("second"));
        writer.show(file, writing("third"));
        release.set_value();
    }));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(started, 2) << "the replaced request is never written";
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(file));
    EXPECT_EQ(plainText(&view), "third");
}

TEST_F(ChatPageWriterTest, BlankingDropsThePageBeingWritten)
{
    ASSERT_TRUE(waitForShown([&] { writer.show(file, writing("old")); }));
    std::promise<void> release;
    int shown = 0;
    QObject::connect(&writer, &ChatPageWriter::shown, [&shown] { ++shown; });
    ASSERT_TRUE(waitForShown([&] {
        writer.show(file, writing("late", release.get_future().share()));
        while (started < 2)
            std::this_thread::yield();
        writer.blank();
        EXPECT_EQ(shown, 1) << "at once";
        release.set_value();
    }));
    // The late page is written after the blank was asked for: it stays out.
    for (int tries = 0; tries < 100 && finished < 2; ++tries)
        QTest::qWait(20);
    ASSERT_EQ(finished, 2);
    QTest::qWait(100);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(plainText(&view), "");
}

TEST_F(ChatPageWriterTest, AFileThatCannotBeWrittenShowsAnEmptyPage)
{
    ASSERT_TRUE(waitForShown([&] { writer.show(file, writing("old")); }));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_TRUE(waitForShown([&] { writer.show(file, writing("new")); }));
    EXPECT_EQ(started, 1) << "no writer runs without its file";
    EXPECT_EQ(plainText(&view), "");
}

} // namespace
