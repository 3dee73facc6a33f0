#ifndef LOOMFIX_TESTS_WEBPAGEWAIT_H
#define LOOMFIX_TESTS_WEBPAGEWAIT_H

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QTableView;
class QWebEngineView;

namespace resultstest {

const int LOAD_TIMEOUT_MS = 20000;

// Runs start and waits for the web view's next load; true when it finished
// well within the time.
bool waitForLoad(QWebEngineView *view, const std::function<void()> &start, int timeoutMs = LOAD_TIMEOUT_MS);
// Runs start and waits until connectShown's signal reports a page put into
// the view and the view's next load has finished; true when it finished well
// within the time.
bool waitForShownPage(const std::function<QMetaObject::Connection(std::function<void()>)> &connectShown,
                      QWebEngineView *view, const std::function<void()> &start, int timeoutMs = LOAD_TIMEOUT_MS);
// The same for a chat page, whose chatShown signal reports its chat shown.
template <typename Page>
bool waitForChat(Page *page, QWebEngineView *view, const std::function<void()> &start)
{
    return waitForShownPage(
        [page](std::function<void()> shown) { return QObject::connect(page, &Page::chatShown, shown); }, view,
        start);
}
// The text of the view's page as the user reads it.
QString plainText(QWebEngineView *view);
// The value of a script run in the view's page, as text.
QString runScript(QWebEngineView *view, const QString &script);
// A left click in the middle of a row of the view.
void clickRow(QTableView *view, int row);
// Registers the backup folder with the catalogue and scans it to the end;
// its catalogue key, or an empty text when it could not be scanned.
QString scanToTheEnd(const std::string &folder);

} // namespace resultstest

#endif
