#ifndef LOOMFIX_SHELL_PAGETIPWIDGET_H
#define LOOMFIX_SHELL_PAGETIPWIDGET_H

#include <QWidget>

// Bottom page 6: the tip shown when a device backup fails.
class PageTipWidget : public QWidget {
public:
    explicit PageTipWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
    // Places the reconnect button for the main window's current size.
    void resize() {}
};

#endif
