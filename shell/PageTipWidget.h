#ifndef LOOMFIX_SHELL_PAGETIPWIDGET_H
#define LOOMFIX_SHELL_PAGETIPWIDGET_H

#include <QSize>

#include "BottomPage.h"

class QLabel;
class QPushButton;

// Bottom page 6, when an attached device cannot be read: a picture with the
// reconnect button placed over it, and the support buttons.
class PageTipWidget : public BottomPage {
    Q_OBJECT
public:
    // windowSize: the main window's size, which the window keeps current.
    PageTipWidget(QWidget *parent, const QSize &windowSize);
    void Init();
    // Places the reconnect button for the main window's current size and
    // raises it over the picture.
    void resize();

    // Where the reconnect button lies on the page in a window of that size:
    // at the same offset from the window's centre whatever its size.
    static QRect reconnectPlace(QSize window);

signals:
    void reconnectRequested();

private:
    const QSize &windowSize;
    QPushButton *reconnectButton = nullptr;
    QLabel *pictureLabel = nullptr;
};

#endif
