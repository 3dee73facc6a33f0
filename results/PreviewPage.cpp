#include "PreviewPage.h"

#include <QDebug>

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    const QString text = url.url();
    qDebug().noquote() << "url: " + text;
    // "https" too.
    return !text.startsWith("http", Qt::CaseSensitive);
}
