#include "WebPageWait.h"

#include <QEventLoop>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <chrono>

#include "backup.h"
#include "backup_manage.h"
#include "singleton.h"
#include "WaitUntil.h"

namespace resultstest {

namespace {

const std::chrono::minutes SCAN_LIMIT(1);

} // namespace

bool waitForLoad(QWebEngineView *view, const std::function<void()> &start, int timeoutMs)
{
    // Any load counts: the page is taken as shown from the start.
    const auto shownAtOnce = [](std::function<void()> shown) {
        shown();
        return QMetaObject::Connection();
    };
    return waitForShownPage(shownAtOnce, view, start, timeoutMs);
}

bool waitForShownPage(const std::function<QMetaObject::Connection(std::function<void()>)> &connectShown,
                      QWebEngineView *view, const std::function<void()> &start, int timeoutMs)
{
    QEventLoop loop;
    bool shown = false, loaded = false;
    const QMetaObject::Connection shownConnection = connectShown([&shown] { shown = true; });
    // A load that ends before the page is shown belongs to an earlier page.
    const auto loadConnection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!shown)
            return;
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    QObject::disconnect(shownConnection);
    QObject::disconnect(loadConnection);
    return loaded;
}

QString plainText(QWebEngineView *view)
{
    QEventLoop loop;
    QString text;
    view->page()->toPlainText([&](const QString &plain) {
        text = plain;
        loop.quit();
    });
    QTimer::singleShot(LOAD_TIMEOUT_MS, &loop, &QEventLoop::quit);
    loop.exec();
    return text;
}

QString runScript(QWebEngineView *view, const QString &script)
{
    QEventLoop loop;
    QString result;
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value.toString();
        loop.quit();
    });
    QTimer::singleShot(LOAD_TIMEOUT_MS, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

void clickRow(QTableView *view, int row)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
}

QString scanToTheEnd(const std::string &folder)
{
    const auto scanned = commom::utils::singleton<commom::details::backup_manage>::instance_ptr()->create(folder);
    if (!scanned || !scanned->seek(commom::details::APP_ALL, ""))
        return QString();
    if (!testsupport::waitForEnd(scanned->scan_finished(), SCAN_LIMIT))
        return QString();
    return QString::fromStdString(scanned->dir);
}

} // namespace resultstest
