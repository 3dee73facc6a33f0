#include "PageParts.h"

#include <QPushButton>

#include "LoadHelper.h"

namespace PageParts {

const char *const PROGRESS_STYLE =
    "QProgressBar { border: none; background:rgb(220,220,220);border-radius: 5px; text-align: center} "
    "QProgressBar::chunk { background-color: #4ece45; border-radius:5px;}";

QString picture(const QString &fileName)
{
    return ":/new/image/res/" + fileName;
}

QFont pointFont(int points)
{
    QFont font("微软雅黑");
    font.setPointSize(points);
    return font;
}

QFont pixelFont(int pixels)
{
    QFont font("微软雅黑");
    font.setPixelSize(pixels);
    return font;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QPushButton *imageButton(QWidget *parent, const QString &normal, const QString &hover, const QString &pressed,
                         bool handCursor)
{
    auto *button = new QPushButton(parent);
    LoadHelper::setButtonImage(button, picture(normal), picture(hover), picture(pressed));
    if (handCursor)
        button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *customerButton(QWidget *parent)
{
    return imageButton(parent, "btn-foot-qq-01.png", "btn-foot-qq-02.png", "btn-foot-qq-02.png", true);
}

QPushButton *hotLineButton(QWidget *parent)
{
    return imageButton(parent, "btn-foot-tel-01.png", "btn-foot-tel-02.png", "btn-foot-tel-02.png", false);
}

} // namespace PageParts
