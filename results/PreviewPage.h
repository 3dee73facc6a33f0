#ifndef LOOMFIX_RESULTS_PREVIEWPAGE_H
#define LOOMFIX_RESULTS_PREVIEWPAGE_H

#include <QUrl>
#include <QWebEnginePage>

// The page of a chat view: local files load, links to web addresses inside a
// chat lead nowhere.
class PreviewPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit PreviewPage(QObject *parent = nullptr) : QWebEnginePage(parent) {}
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};

#endif
