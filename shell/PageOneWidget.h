#ifndef LOOMFIX_SHELL_PAGEONEWIDGET_H
#define LOOMFIX_SHELL_PAGEONEWIDGET_H

#include <QWidget>

// Bottom page 0: asks the user to connect the device.
class PageOneWidget : public QWidget {
public:
    explicit PageOneWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
};

#endif
