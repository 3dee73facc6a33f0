#ifndef LOOMFIX_SHELL_STATUSHEADWIDGET_H
#define LOOMFIX_SHELL_STATUSHEADWIDGET_H

#include <QWidget>

class QLabel;

// Tool page 1, while results are shown: the mode of the scan and the support
// buttons.
class StatusHeadWidget : public QWidget {
    Q_OBJECT
public:
    explicit StatusHeadWidget(QWidget *parent = nullptr) : QWidget(parent) {}
    void Init();
    void updateTipText(const QString &text);

signals:
    void customerServiceRequested();
    void hotLineRequested();

private:
    QLabel *tipLabel = nullptr;
};

#endif
