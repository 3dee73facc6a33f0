#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "PreviewPage.h"
#include "WebPageWait.h"

namespace {

using resultstest::waitForLoad;
const int SETTLE_MS = 1500;

TEST(PreviewPage, FollowsNoLinkToAWebAddress)
{
    PreviewPage page;
    const struct {
        const char *url;
        bool followed;
    } cases[] = {
        {"http://example.com/a", false},
        {"https://example.com/a", false},
        {"httpfoo:bar", false},
        {"file:///tmp/web.html", true},
        {"about:blank", true},
        {"", true},
    };
    for (const auto &c : cases)
        for (bool mainFrame : {true, false})
            EXPECT_EQ(page.acceptNavigationRequest(QUrl(c.url), QWebEnginePage::NavigationTypeLinkClicked, mainFrame),
                      c.followed)
                << c.url;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(PreviewPage, AChatPageLeadsToLocalFilesOnly)
{
    QTemporaryDir folder;
    const QString chat = folder.filePath("web.html"), picture = folder.filePath("picture.html");
    writeFile(chat, "<html><body><a id=\"web\" href=\"http://127.0.0.1:9/\">site</a>"
                    "<a id=\"local\" href=\"picture.html\">picture</a></body></html>");
    writeFile(picture, "<html><head><title>picture</title></head><body>picture</body></html>");

    QWebEngineView view;
    view.setPage(new PreviewPage(&view));
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(waitForLoad(&view, [&] { view.load(QUrl::fromLocalFile(chat)); }));

    EXPECT_FALSE(waitForLoad(
        &view, [&] { view.page()->runJavaScript("document.getElementById('web').click();"); }, SETTLE_MS));
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(chat));

    ASSERT_TRUE(waitForLoad(&view, [&] { view.page()->runJavaScript("document.getElementById('local').click();"); }));
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(picture));
}

} // namespace
