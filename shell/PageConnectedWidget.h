#ifndef LOOMFIX_SHELL_PAGECONNECTEDWIDGET_H
#define LOOMFIX_SHELL_PAGECONNECTEDWIDGET_H

#include <QWidget>

// Bottom page 4: the connected device and its backup.
class PageConnectedWidget : public QWidget {
public:
    explicit PageConnectedWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
};

#endif
