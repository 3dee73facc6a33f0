#include "WebPageWait.h"

#include <QEventLoop>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace resultstest {

bool waitForLoad(QWebEngineView *view, const std::function<void()> &start, int timeoutMs)
{
    QEventLoop loop;
    bool loaded = false;
    const auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    QObject::disconnect(connection);
    return loaded;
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

} // namespace resultstest
