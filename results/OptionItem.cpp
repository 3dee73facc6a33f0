#include "OptionItem.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const int PICTURE_TOP = 5;
const QSize PICTURE_BOX(30, 22);
const int CAPTION_BASELINE = 37;
const int BAR_HEIGHT = 3;
const QColor SELECTED_TEXT(73, 153, 214);
const QColor UNSELECTED_TEXT(181, 181, 181);
const QColor BAR(0, 196, 73);

} // namespace

OptionItem::OptionItem(QWidget *parent) : QPushButton(parent), font("微软雅黑")
{
    font.setPixelSize(16);
}

void OptionItem::Init(const QString &imagePath, const QString &selectedImagePath, const QString &text)
{
    caption = text;
    image.load(imagePath);
    selectedImage.load(selectedImagePath);
}

void OptionItem::changeStatus(bool select)
{
    selected = select;
    update();
}

void OptionItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width(), h = height();
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, w, h);
    painter.setFont(font);

    const QFontMetrics metrics(font);
    const int iw = image.width();
    const int tw = metrics.horizontalAdvance(caption);
    const int fh = metrics.height();
    // Both pictures are centred by the unselected picture's width.
    const QRect pictureBox(QPoint((w - iw) / 2, PICTURE_TOP), PICTURE_BOX);
    const QPoint captionAt((w - tw) / 2, fh / 2 + CAPTION_BASELINE);

    painter.setPen(selected ? SELECTED_TEXT : UNSELECTED_TEXT);
    painter.drawPixmap(pictureBox, selected ? selectedImage : image);
    painter.drawText(captionAt, caption);
    if (selected) {
        painter.setPen(BAR);
        painter.setBrush(BAR);
        painter.drawRect(QRect(QPoint(0, h - BAR_HEIGHT), QPoint(w - 1, h - 1)));
    }
}
