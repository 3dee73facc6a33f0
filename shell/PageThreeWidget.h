#ifndef LOOMFIX_SHELL_PAGETHREEWIDGET_H
#define LOOMFIX_SHELL_PAGETHREEWIDGET_H

#include <QWidget>

// Bottom page 2: asks the user to install iTunes (built, never shown).
class PageThreeWidget : public QWidget {
public:
    explicit PageThreeWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }
};

#endif
