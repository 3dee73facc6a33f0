#ifndef LOOMFIX_SHELL_BOTTOMPAGE_H
#define LOOMFIX_SHELL_BOTTOMPAGE_H

#include <QWidget>

class QBoxLayout;

// A bottom page of the main window: 575 pixels high, painted white under its
// children, with the customer-service and hot-line buttons of its foot.
class BottomPage : public QWidget {
    Q_OBJECT
public:
    explicit BottomPage(QWidget *parent = nullptr);

signals:
    void customerServiceRequested();
    void hotLineRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Adds the customer-service and hot-line buttons to the row.
    void addSupportButtons(QBoxLayout *row, Qt::Alignment alignment = Qt::Alignment());
};

#endif
