#ifndef LOOMFIX_RESULTS_BOTTOMTOOLWIDGET_H
#define LOOMFIX_RESULTS_BOTTOMTOOLWIDGET_H

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "LoadHelper.h"

// The result page's bottom bar: back to the backup list, export the ticked
// items, export all; each button's click is a signal the application
// connects. Both export buttons start disabled.
class bottomToolWidget : public QWidget {
    Q_OBJECT
public:
    explicit bottomToolWidget(QWidget *parent = nullptr)
        : QWidget(parent), exportSelButton(new QPushButton(this)), exportAllButton(new QPushButton(this)),
          backButton(new QPushButton(this))
    {
        LoadHelper::setButtonImage(backButton, ":/new/image/res/11.png", ":/new/image/res/22.png",
                                   ":/new/image/res/34.png");
        LoadHelper::setButtonImage(exportSelButton, ":/new/image/res/btn-dcxuanzhong-01.png",
                                   ":/new/image/res/btn-dcxuanzhong-02.png", ":/new/image/res/btn-dcxuanzhong-03.png",
                                   ":/new/image/res/btn-dcxuanzhong-04.png");
        LoadHelper::setButtonImage(exportAllButton, ":/new/image/res/btn-dcquanbu-01.png",
                                   ":/new/image/res/btn-dcquanbu-02.png", ":/new/image/res/btn-dcquanbu-03.png",
                                   ":/new/image/res/btn-dcquanbu-04.png");
        for (QPushButton *button : {backButton, exportSelButton, exportAllButton})
            button->setCursor(Qt::PointingHandCursor);
        setExportsEnabled(false);
        auto *row = new QHBoxLayout(this);
        row->setSpacing(20);
        row->setMargin(20);
        row->addWidget(backButton);
        row->addStretch();
        row->addWidget(exportSelButton);
        row->addWidget(exportAllButton);
        connect(backButton, &QPushButton::clicked, this, &bottomToolWidget::backRequested);
        connect(exportSelButton, &QPushButton::clicked, this, &bottomToolWidget::exportSelectedRequested);
        connect(exportAllButton, &QPushButton::clicked, this, &bottomToolWidget::exportAllRequested);
    }

    QPushButton *exportSelButton;
    QPushButton *exportAllButton;
    QPushButton *backButton;

public slots:
    // Enables or disables both export buttons; they never differ.
    void setExportsEnabled(bool enabled);

signals:
    void backRequested();
    void exportSelectedRequested();
    void exportAllRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif
