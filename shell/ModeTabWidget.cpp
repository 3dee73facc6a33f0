#include "ModeTabWidget.h"

#include <QPainter>

#include "PageParts.h"

namespace {

const QColor BACKGROUND(244, 244, 244);
const QColor UNDERLINE(0, 255, 0);
const QColor ACTIVE_TITLE(0, 195, 73);
const QColor TEXT(102, 102, 102);
const int UNDERLINE_WIDTH = 2;
const QPoint ICON_AT(55, 25);
const int TEXT_LEFT = 140;
const int TITLE_BASELINE = 35;
const int LINE1_BASELINE = 60;
const int LINE2_BASELINE = 80;
const int TITLE_POINTS = 17;
const int LINE_POINTS = 14;

} // namespace

void ModeTabWidget::setInfo(const QString &iconPath, const QString &activeIconPath, const QString &titleText,
                            const QString &firstLine, const QString &secondLine)
{
    icon = iconPath;
    activeIcon = activeIconPath;
    title = titleText;
    line1 = firstLine;
    line2 = secondLine;
}

void ModeTabWidget::setActive(bool isActive)
{
    active = isActive;
    update();
}

void ModeTabWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(BACKGROUND);
    painter.setBrush(BACKGROUND);
    painter.drawRect(rect());

    if (active) {
        painter.setPen(QPen(UNDERLINE, UNDERLINE_WIDTH, Qt::SolidLine));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
    painter.drawPixmap(ICON_AT, QPixmap(active ? activeIcon : icon));

    painter.setFont(PageParts::pointFont(TITLE_POINTS));
    painter.setPen(active ? ACTIVE_TITLE : TEXT);
    painter.drawText(TEXT_LEFT, TITLE_BASELINE, title);
    painter.setFont(PageParts::pointFont(LINE_POINTS));
    painter.setPen(TEXT);
    painter.drawText(TEXT_LEFT, LINE1_BASELINE, line1);
    painter.drawText(TEXT_LEFT, LINE2_BASELINE, line2);
}
