// Times showing one SMS conversation of 100,000 messages on the message page
// (offscreen platform, a real web view): per click on the conversation, how
// long the click takes to return to the event loop, when the web view starts
// loading the conversation's page and when it has finished loading it.
//
//   sms_page_bench [messages, default 100000] [clicks, default 3]
//
// The backup is registered with the catalogue; its messages reader is filled
// in code, as after a scan.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BackupBuilder.h"
#include "DBHolder.h"
#include "DBPageMessage.h"
#include "ResultSource.h"
#include "TempDir.h"
#include "WebPageWait.h"
#include "app_message.h"
#include "backup.h"
#include "backup_manage.h"
#include "bench_messages.h"
#include "singleton.h"

namespace {

using commom::details::app_message;
using commom::details::backup_manage;
using commom::details::sms_detail;

const int HANDLE = 1;
const int DEFAULT_MESSAGES = 100000;
const int DEFAULT_CLICKS = 3;
const int LOAD_LIMIT_MS = 1800000;
const double CLICK_TARGET_MS = 50;
// The message page beside the category list of a 1080-pixel-wide window.
const QSize PAGE_SIZE(900, 575);

void setDefault(const char *name, const char *value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

std::shared_ptr<app_message> readerWith(const std::string &folder, int messages)
{
    auto reader = std::make_shared<app_message>(folder);
    std::vector<sms_detail> &conversation = reader->message_groups[HANDLE];
    for (int m = 0; m < messages; ++m)
        conversation.push_back(benchsupport::benchMessage(HANDLE, m));
    return reader;
}

// The page's source: the store, the data folder and the backup's key.
class BenchSource : public ResultSource {
public:
    BenchSource(const DBHolder &store, const QString &folder, const QString &key) : ResultSource(store)
    {
        setDataFolder(folder);
        setBackupKey(key);
    }
};

// One click on the conversation, in milliseconds from its start: its return,
// the start of the web view's load and the load's end; -1 for a load that
// did not start or end well.
struct Click {
    double returned = -1;
    double loadStarted = -1;
    double loaded = -1;
};

Click clickConversation(DBPageMessage &page)
{
    QElapsedTimer clock;
    QEventLoop loop;
    Click click;
    const auto started = QObject::connect(page.web, &QWebEngineView::loadStarted, [&] {
        if (click.loadStarted < 0)
            click.loadStarted = clock.nsecsElapsed() / 1e6;
    });
    const auto finished = QObject::connect(page.web, &QWebEngineView::loadFinished, [&](bool ok) {
        if (ok)
            click.loaded = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    QTimer::singleShot(LOAD_LIMIT_MS, &loop, &QEventLoop::quit);
    clock.start();
    page.tableItemClick(page.model->index(0, 0));
    click.returned = clock.nsecsElapsed() / 1e6;
    loop.exec();
    QObject::disconnect(started);
    QObject::disconnect(finished);
    return click;
}

} // namespace

int main(int argc, char **argv)
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("QT_QUICK_BACKEND", "software");
    setDefault("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_MESSAGES;
    const int clicks = argc > 2 ? std::max(1, std::atoi(argv[2])) : DEFAULT_CLICKS;

    testsupport::TempDir dir;
    testsupport::BackupBuilder builder(dir.file("backup"));
    builder.info("测速 iPhone", "BENCH", 600000000).writeManifestDb();
    const auto catalogue = commom::utils::singleton<backup_manage>::instance_ptr();
    const auto registered = catalogue->create(builder.folder());
    if (!registered) {
        std::fprintf(stderr, "the backup cannot be registered\n");
        return EXIT_FAILURE;
    }
    registered->apps.push_back(readerWith(registered->dir, messages));

    DBHolder holder;
    TextmsgDataItem row;
    row.handleId = HANDLE;
    row.name = "测速";
    holder.messageItems = {row};
    BenchSource source(holder, QString::fromStdString(dir.path()), QString::fromStdString(registered->dir));
    DBPageMessage page(source);
    page.setFixedSize(PAGE_SIZE);
    page.show();
    page.model->initData(holder.messageItems);
    // Starts the web view's engine, whose first start the clicks should not pay.
    if (!resultstest::waitForLoad(page.web, [&page] { page.web->setHtml("<p></p>"); }, LOAD_LIMIT_MS)) {
        std::fprintf(stderr, "the web view does not load\n");
        return EXIT_FAILURE;
    }

    std::printf("%d messages in one conversation\n", messages);
    std::printf("click  click returns  load starts  page shown  (ms)\n");
    double slowestClick = 0;
    for (int i = 0; i < clicks; ++i) {
        const Click click = clickConversation(page);
        if (click.loaded < 0) {
            std::fprintf(stderr, "the page did not load\n");
            return EXIT_FAILURE;
        }
        std::printf("%5d  %13.1f  %11.1f  %10.1f\n", i + 1, click.returned, click.loadStarted, click.loaded);
        std::fflush(stdout);
        slowestClick = std::max(slowestClick, click.returned);
    }
    catalogue->reset(registered->dir);
    return slowestClick < CLICK_TARGET_MS ? 0 : 1;
}
