#include "bottomToolWidget.h"

#include <QPainter>

#include "EventHandler.h"
#include "GlobalManager.h"

void bottomToolWidget::paintEvent(QPaintEvent *event)
{
    const QColor bar(244, 244, 244);
    QPainter painter(this);
    painter.setPen(bar);
    painter.setBrush(bar);
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}

void bottomToolWidget::retMainUI()
{
    GlobalManager::Instance()->getEventHandler()->retMainUI();
}

void bottomToolWidget::exportSel()
{
    GlobalManager::Instance()->getEventHandler()->exportSel();
}

void bottomToolWidget::exportAll()
{
    GlobalManager::Instance()->getEventHandler()->exportAll();
}
