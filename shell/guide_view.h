#ifndef LOOMFIX_SHELL_GUIDE_VIEW_H
#define LOOMFIX_SHELL_GUIDE_VIEW_H

#include <QWidget>

// Bottom page 5: the guide for a device that cannot be used directly.
class guide_view : public QWidget {
public:
    explicit guide_view(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
};

#endif
