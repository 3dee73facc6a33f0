#ifndef LOOMFIX_SHELL_PAGETHREEWIDGET_H
#define LOOMFIX_SHELL_PAGETHREEWIDGET_H

#include "BottomPage.h"

// Bottom page 2: asks the user to install iTunes. Built with the window, but
// nothing switches to it.
class PageThreeWidget : public BottomPage {
    Q_OBJECT
public:
    explicit PageThreeWidget(QWidget *parent = nullptr);
    void Init();

signals:
    void reconnectRequested();
    void downloadItunesRequested();
};

#endif
