#ifndef LOOMFIX_RESULTS_BOTTOMTOOLWIDGET_H
#define LOOMFIX_RESULTS_BOTTOMTOOLWIDGET_H

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

// The result page's bottom bar: back to the backup list, export the ticked
// items, export all. Both export buttons start disabled.
class bottomToolWidget : public QWidget {
public:
    explicit bottomToolWidget(QWidget *parent = nullptr)
        : QWidget(parent), exportSelButton(new QPushButton(this)), exportAllButton(new QPushButton(this)),
          backButton(new QPushButton(this))
    {
        exportSelButton->setEnabled(false);
        exportAllButton->setEnabled(false);
        auto *row = new QHBoxLayout(this);
        row->addWidget(backButton);
        row->addStretch();
        row->addWidget(exportSelButton);
        row->addWidget(exportAllButton);
    }

    QPushButton *exportSelButton;
    QPushButton *exportAllButton;
    QPushButton *backButton;
};

#endif
