#ifndef LOOMFIX_SHELL_PAGETWOWIDGET_H
#define LOOMFIX_SHELL_PAGETWOWIDGET_H

#include <QWidget>

// Bottom page 1: the list of iTunes backups.
class PageTwoWidget : public QWidget {
public:
    explicit PageTwoWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
};

#endif
