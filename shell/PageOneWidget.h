#ifndef LOOMFIX_SHELL_PAGEONEWIDGET_H
#define LOOMFIX_SHELL_PAGEONEWIDGET_H

#include "BottomPage.h"

// Bottom page 0: asks the user to connect the device, with the way to the
// guide page and the reconnect button.
class PageOneWidget : public BottomPage {
    Q_OBJECT
public:
    explicit PageOneWidget(QWidget *parent = nullptr);
    void Init();

signals:
    void guideRequested();
    void reconnectRequested();
};

#endif
