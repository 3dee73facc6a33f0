#include "bottomToolWidget.h"

#include <QPainter>

void bottomToolWidget::setExportsEnabled(bool enabled)
{
    exportSelButton->setEnabled(enabled);
    exportAllButton->setEnabled(enabled);
}

void bottomToolWidget::paintEvent(QPaintEvent *event)
{
    const QColor bar(244, 244, 244);
    QPainter painter(this);
    painter.setPen(bar);
    painter.setBrush(bar);
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}
