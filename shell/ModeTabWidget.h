#ifndef LOOMFIX_SHELL_MODETABWIDGET_H
#define LOOMFIX_SHELL_MODETABWIDGET_H

#include <QPushButton>
#include <QString>

// One of the two large mode tabs of the tool head: a picture, a title and two
// description lines on grey, underlined in green while the tab is active.
class ModeTabWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Sets the state before the first paint, without repainting.
    void Init(bool isActive) { active = isActive; }
    void setInfo(const QString &icon, const QString &activeIcon, const QString &title, const QString &line1,
                 const QString &line2);
    void setActive(bool isActive);
    bool isActive() const { return active; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon;
    QString activeIcon;
    QString title;
    QString line1;
    QString line2;
    bool active = false;
};

#endif
