#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "PhoneCommunication.h"
#include "WebPageWait.h"

namespace {

// The conversation pages are shown from files of the data folder that link
// the page assets beside them: the web view must load such a local page.
TEST(WebView, LoadsALocalPageThatUsesThePageAssets)
{
    QTemporaryDir dataFolder;
    const QString resources = QCoreApplication::applicationDirPath() + "/../Resources";
    for (const char *folder : {"/css", "/js"})
        ASSERT_TRUE(copyFolderTree(resources + folder, dataFolder.path() + folder));
    QFile page(dataFolder.filePath("sms.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<link href=\"css/stylesms.css\" rel=\"stylesheet\"><script src=\"js/jquery-1.11.3.min.js\"></script>"
               "</head><body><ul class=\"msg-sender\"><li><p class=\"cxt delete\">你好，第一条</p></li></ul>"
               "<script>document.title = typeof jQuery + ' ' + "
               "getComputedStyle(document.querySelector('.cxt')).color;</script></body></html>");
    page.close();

    QWebEngineView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(resultstest::waitForLoad(&view, [&] { view.load(QUrl::fromLocalFile(page.fileName())); }));
    const QString text = resultstest::plainText(&view);
    EXPECT_TRUE(text.contains("你好，第一条")) << text.toStdString();
    // The script ran and the style sheet marked the deleted message red.
    EXPECT_EQ(view.title(), "function rgb(220, 0, 0)");
}

} // namespace
