#ifndef LOOMFIX_SHELL_TOOLHEADWIDGET_H
#define LOOMFIX_SHELL_TOOLHEADWIDGET_H

#include <QWidget>

// Tool page 0: the two mode tabs (device mode, backup mode).
class ToolHeadWidget : public QWidget {
public:
    explicit ToolHeadWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void Init() {}
};

#endif
