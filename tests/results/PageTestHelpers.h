#ifndef LOOMFIX_TESTS_RESULTS_PAGETESTHELPERS_H
#define LOOMFIX_TESTS_RESULTS_PAGETESTHELPERS_H

#include <QString>
#include <functional>
#include <string>

class QWebEngineView;

// Runs start and waits for the view's next load; true when it finished well.
bool waitForLoad(QWebEngineView *view, const std::function<void()> &start);
// The result of a script run in the view's page, as text.
QString runScript(QWebEngineView *view, const QString &script);
// Registers the backup folder with the catalogue and scans it to the end;
// its catalogue key, or an empty text when it could not be scanned.
QString scanToTheEnd(const std::string &folder);

#endif
