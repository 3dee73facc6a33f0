#ifndef LOOMFIX_SHELL_SCANHEADWIDGET_H
#define LOOMFIX_SHELL_SCANHEADWIDGET_H

#include <QWidget>

// Tool page 2: the scan animation, clocks, progress bar and scan text.
class ScanHeadWidget : public QWidget {
public:
    explicit ScanHeadWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void Init() {}
};

#endif
