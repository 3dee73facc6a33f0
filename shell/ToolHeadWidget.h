#ifndef LOOMFIX_SHELL_TOOLHEADWIDGET_H
#define LOOMFIX_SHELL_TOOLHEADWIDGET_H

#include <QWidget>

class ModeTabWidget;

// Tool page 0: the two mode tabs, device mode on the left and backup mode on
// the right; the device tab is active at start.
class ToolHeadWidget : public QWidget {
    Q_OBJECT
public:
    explicit ToolHeadWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void Init();

public slots:
    // Device mode: the connect page, the connected-device page or the tip page,
    // by the first listed device.
    void clickLeftTab();
    // Backup mode: the backup list, unless a device backup runs.
    void clickRightTab();

private:
    ModeTabWidget *rightTab = nullptr;
    ModeTabWidget *leftTab = nullptr;
};

#endif
