#ifndef LOOMFIX_SHELL_STATUSHEADWIDGET_H
#define LOOMFIX_SHELL_STATUSHEADWIDGET_H

#include <QWidget>

// Tool page 1: the tip text and the support buttons.
class StatusHeadWidget : public QWidget {
public:
    explicit StatusHeadWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void Init() {}
};

#endif
