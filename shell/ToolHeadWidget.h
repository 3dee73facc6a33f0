#ifndef LOOMFIX_SHELL_TOOLHEADWIDGET_H
#define LOOMFIX_SHELL_TOOLHEADWIDGET_H

#include <QWidget>

class ModeTabWidget;

// Tool page 0: the two mode tabs, device mode on the left and backup mode on
// the right; the device tab is active at start. A click on a tab asks for its
// mode; the tab shown active is set from outside.
class ToolHeadWidget : public QWidget {
    Q_OBJECT
public:
    enum Tab { DEVICE_TAB, BACKUP_TAB };

    explicit ToolHeadWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void Init();
    // Marks the tab active and the other not.
    void showTab(Tab tab);

public slots:
    void clickLeftTab();
    void clickRightTab();

signals:
    void tabChosen(ToolHeadWidget::Tab tab);

private:
    ModeTabWidget *rightTab = nullptr;
    ModeTabWidget *leftTab = nullptr;
};

#endif
