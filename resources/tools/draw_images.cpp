// Draws every picture of the resource bundle and the icons of the generated
// pages: flat shapes in the colours of the user interface, Chinese captions
// where a picture says something. Run once by hand; its PNGs are committed.
//
//   draw_images <resources folder>
//
// writes <folder>/res/*.png (the bundle) and <folder>/page/images/*.png.
#include <QGuiApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <array>
#include <cstdio>
#include <functional>

namespace {

const QColor BLUE(50, 142, 222);
const QColor GREEN(0, 195, 73);
const QColor GREY_TEXT(102, 102, 102);
const QColor LIGHT_GREY(181, 181, 181);
const QColor RED(230, 67, 64);
const QColor ORANGE(245, 166, 35);
const QColor WHITE(255, 255, 255);
const char *const FAMILY = "WenQuanYi Micro Hei";

QString outFolder;

using Draw = std::function<void(QPainter &, const QSize &)>;

QFont font(int pixels, bool bold = false)
{
    QFont f(FAMILY);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void save(const QString &relative, const QSize &size, const Draw &draw, const char *format = "PNG")
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p, size);
    }
    const QString path = outFolder + "/" + relative;
    if (QByteArray(format) == "JPG")
        image = image.convertToFormat(QImage::Format_RGB32);
    if (!image.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void text(QPainter &p, const QRectF &box, const QString &caption, const QColor &colour, int pixels,
          bool bold = false, int flags = Qt::AlignCenter)
{
    p.setPen(colour);
    p.setFont(font(pixels, bold));
    p.drawText(box, flags, caption);
}

QColor lighter(const QColor &c, int percent) { return c.lighter(percent); }
QColor darker(const QColor &c, int percent) { return c.darker(percent); }

// The four states of an image button, in the order of its file endings.
enum State { NORMAL, HOVER, PRESSED, DISABLED };

QColor stateColour(const QColor &base, State state)
{
    switch (state) {
    case HOVER: return lighter(base, 115);
    case PRESSED: return darker(base, 120);
    case DISABLED: return QColor(200, 200, 200);
    default: return base;
    }
}

Draw filledButton(const QString &caption, const QColor &base, State state)
{
    return [=](QPainter &p, const QSize &s) {
        const QRectF box(0.5, 0.5, s.width() - 1, s.height() - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(stateColour(base, state));
        p.drawRoundedRect(box, 4, 4);
        text(p, box, caption, WHITE, qMax(12, s.height() * 4 / 9));
    };
}

Draw outlineButton(const QString &caption, const QColor &base, State state)
{
    return [=](QPainter &p, const QSize &s) {
        const QRectF box(1, 1, s.width() - 2, s.height() - 2);
        const QColor line = stateColour(base, state);
        p.setPen(QPen(line, 1.5));
        p.setBrush(state == NORMAL ? WHITE : lighter(base, 190));
        p.drawRoundedRect(box, 4, 4);
        text(p, box, caption, line, qMax(12, s.height() * 4 / 9));
    };
}

// A page-turning button: an arrow head, with a bar for the first and last page.
Draw pagerButton(bool toLeft, bool bar, State state)
{
    return [=](QPainter &p, const QSize &s) {
        outlineButton("", BLUE, state)(p, s);
        const QColor colour = stateColour(BLUE, state);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const qreal cx = s.width() / 2.0 + (bar ? (toLeft ? 2 : -2) : 0), cy = s.height() / 2.0;
        const qreal d = toLeft ? -5 : 5;
        p.drawPolygon(QPolygonF({QPointF(cx + d, cy), QPointF(cx - d, cy - 6), QPointF(cx - d, cy + 6)}));
        if (bar)
            p.drawRect(QRectF(toLeft ? cx - 8 : cx + 6, cy - 6, 2, 12));
    };
}

Draw linkText(const QString &caption, State state, int pixels)
{
    return [=](QPainter &p, const QSize &s) {
        const QColor colour = state == NORMAL ? BLUE : darker(BLUE, state == HOVER ? 115 : 135);
        QFont f = font(pixels);
        f.setUnderline(state != NORMAL);
        p.setFont(f);
        p.setPen(colour);
        p.drawText(QRect(QPoint(0, 0), s), Qt::AlignCenter, caption);
    };
}

// Window buttons: a white glyph on the title bar's blue, with a soft
// highlight behind it while hovered or pressed.
Draw windowButton(const std::function<void(QPainter &, const QRectF &)> &glyph, State state)
{
    return [=](QPainter &p, const QSize &s) {
        if (state != NORMAL) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, state == HOVER ? 50 : 90));
            p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
        }
        p.setPen(QPen(WHITE, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p, QRectF(8, 8, s.width() - 16, s.height() - 16));
    };
}

void minGlyph(QPainter &p, const QRectF &r) { p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())); }
void maxGlyph(QPainter &p, const QRectF &r) { p.drawRect(r); }
void restoreGlyph(QPainter &p, const QRectF &r)
{
    const qreal d = r.width() / 4;
    p.drawRect(QRectF(r.left(), r.top() + d, r.width() - d, r.height() - d));
    p.drawPolyline(QPolygonF({QPointF(r.left() + d, r.top() + d), QPointF(r.left() + d, r.top()), r.topRight(),
                              QPointF(r.right(), r.bottom() - d), QPointF(r.right() - d, r.bottom() - d)}));
}
void closeGlyph(QPainter &p, const QRectF &r)
{
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// A phone seen from the front, in the box.
void phone(QPainter &p, const QRectF &box, const QColor &colour, qreal line = 3)
{
    p.setPen(QPen(colour, line));
    p.setBrush(WHITE);
    p.drawRoundedRect(box, box.width() / 7, box.width() / 7);
    const qreal m = box.width() / 10;
    p.setPen(Qt::NoPen);
    p.setBrush(lighter(colour, 170));
    p.drawRect(QRectF(box.left() + m, box.top() + box.height() / 8, box.width() - 2 * m, box.height() * 0.7));
    p.setBrush(colour);
    const qreal r = box.width() / 14;
    p.drawEllipse(QPointF(box.center().x(), box.bottom() - box.height() / 11), r, r);
}

// A computer screen on its foot, in the box.
void computer(QPainter &p, const QRectF &box, const QColor &colour)
{
    p.setPen(QPen(colour, 3));
    p.setBrush(lighter(colour, 170));
    const QRectF screen(box.left(), box.top(), box.width(), box.height() * 0.72);
    p.drawRoundedRect(screen, 6, 6);
    p.drawLine(QPointF(box.center().x(), screen.bottom()), QPointF(box.center().x(), box.bottom() - 4));
    p.drawLine(QPointF(box.center().x() - box.width() / 5, box.bottom() - 3),
               QPointF(box.center().x() + box.width() / 5, box.bottom() - 3));
}

// A head-and-shoulders person sign in the box.
void person(QPainter &p, const QRectF &box, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal r = box.height() * 0.22;
    p.drawEllipse(QPointF(box.center().x(), box.top() + r + box.height() * 0.05), r, r);
    QPainterPath body;
    body.moveTo(box.left() + box.width() * 0.12, box.bottom());
    body.cubicTo(box.left() + box.width() * 0.12, box.top() + box.height() * 0.48,
                 box.right() - box.width() * 0.12, box.top() + box.height() * 0.48,
                 box.right() - box.width() * 0.12, box.bottom());
    body.closeSubpath();
    p.drawPath(body);
}

// A musical note in a circle: the backup program's sign.
void musicSign(QPainter &p, const QRectF &box, const QColor &colour)
{
    p.setPen(QPen(colour, box.width() / 16));
    p.setBrush(WHITE);
    p.drawEllipse(box.adjusted(2, 2, -2, -2));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal u = box.width() / 10;
    const QPointF c = box.center();
    p.drawEllipse(QPointF(c.x() - 1.5 * u, c.y() + 1.8 * u), 1.1 * u, 0.9 * u);
    p.drawRect(QRectF(c.x() - 0.6 * u, c.y() - 2.6 * u, 0.5 * u, 4.4 * u));
    p.drawRect(QRectF(c.x() - 0.6 * u, c.y() - 2.6 * u, 2.6 * u, 0.8 * u));
}

// The pictograms of the category and detail icons, drawn on a 24-unit grid in
// the foreground colour, with cut-outs in the colour of the tile beneath.
using Glyph = void (*)(QPainter &, const QColor &fore, const QColor &back);

void contactGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    person(p, QRectF(3, 1, 18, 22), fore);
}

void groupGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    person(p, QRectF(0, 4, 15, 19), fore);
    p.setPen(QPen(back, 1.5));
    p.setBrush(fore);
    p.drawEllipse(QPointF(15, 8), 4.6, 4.6);
    QPainterPath body;
    body.moveTo(6.5, 23);
    body.cubicTo(6.5, 12.5, 23.5, 12.5, 23.5, 23);
    body.closeSubpath();
    p.drawPath(body);
}

// A speech bubble with its tail at the lower left.
QPainterPath bubble(const QRectF &box, bool tailLeft)
{
    QPainterPath path;
    path.addEllipse(box);
    const qreal x = tailLeft ? box.left() + box.width() * 0.25 : box.right() - box.width() * 0.25;
    const qreal d = tailLeft ? -1 : 1;
    QPainterPath tail;
    tail.moveTo(x - 2.5 * d, box.bottom() - 2.5);
    tail.lineTo(x + 1.5 * d, box.bottom() + 2.5);
    tail.lineTo(x + 3.5 * d, box.bottom() - 1.5);
    tail.closeSubpath();
    return path.united(tail);
}

void messageGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawPath(bubble(QRectF(1.5, 3, 21, 15.5), true));
}

// Two bubbles with eyes, the smaller one in front: the WeChat account sign.
void weixinGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawPath(bubble(QRectF(0.5, 2, 16, 13), true));
    p.setBrush(back);
    p.drawEllipse(QPointF(5.5, 8), 1.2, 1.2);
    p.drawEllipse(QPointF(11, 8), 1.2, 1.2);
    p.setPen(QPen(back, 1.4));
    p.setBrush(fore);
    p.drawPath(bubble(QRectF(9.5, 9.5, 14, 11), false));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawEllipse(QPointF(14, 14.5), 1, 1);
    p.drawEllipse(QPointF(19, 14.5), 1, 1);
}

// A penguin: the QQ account sign.
void qqGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawEllipse(QRectF(6, 1.5, 12, 20));
    p.drawEllipse(QRectF(2.5, 11, 5, 8));
    p.drawEllipse(QRectF(16.5, 11, 5, 8));
    p.drawEllipse(QRectF(5, 19.5, 6, 3.5));
    p.drawEllipse(QRectF(13, 19.5, 6, 3.5));
    p.setBrush(back);
    p.drawEllipse(QPointF(10, 7.5), 1.3, 1.6);
    p.drawEllipse(QPointF(14, 7.5), 1.3, 1.6);
    p.setBrush(ORANGE);
    p.drawEllipse(QRectF(9.5, 10, 5, 2.6));
}

// A framed landscape: mountains and a sun.
void pictureGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 2.5, 2.5);
    p.setBrush(back);
    p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(9.5, 10.5), QPointF(13, 15), QPointF(15.5, 12.5),
                             QPointF(20, 18)}));
    p.drawEllipse(QPointF(16.5, 8), 2, 2);
}

void noteGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawRoundedRect(QRectF(3.5, 1.5, 17, 21), 2.5, 2.5);
    p.setPen(QPen(back, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (const qreal y : {7.0, 11.5, 16.0})
        p.drawLine(QPointF(7, y), QPointF(y > 15 ? 13 : 17, y));
}

void calendarGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 19), 2.5, 2.5);
    p.setBrush(back);
    p.drawRect(QRectF(1.5, 8.5, 21, 1.4));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            p.drawRect(QRectF(4.5 + column * 4.2, 12 + row * 4.5, 2.6, 2.6));
    p.setPen(QPen(back, 1.2));
    p.setBrush(fore);
    p.drawRoundedRect(QRectF(6, 1, 2.6, 5.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(15.4, 1, 2.6, 5.5), 1.2, 1.2);
}

// A checklist: a ticked circle and two open ones, each with its line.
void reminderGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    const qreal rows[] = {5, 12, 19};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(fore, 1.6));
        p.setBrush(i == 0 ? fore : Qt::transparent);
        p.drawEllipse(QPointF(4.5, rows[i]), 2.8, 2.8);
        p.setPen(QPen(fore, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, rows[i]), QPointF(22, rows[i]));
    }
    p.setPen(QPen(back, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3.2, 5), QPointF(4.2, 6.1), QPointF(6, 3.9)}));
}

void compassGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    p.setPen(QPen(fore, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.save();
    p.translate(12, 12);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawPolygon(QPolygonF({QPointF(0, -8), QPointF(2.6, 0), QPointF(-2.6, 0)}));
    QColor south = fore;
    south.setAlpha(140);
    p.setBrush(south);
    p.drawPolygon(QPolygonF({QPointF(0, 8), QPointF(2.6, 0), QPointF(-2.6, 0)}));
    p.restore();
}

// A paper clip, leaning to the right.
void attachmentGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    p.save();
    p.translate(12, 12);
    p.rotate(40);
    p.translate(-12, -12);
    QPainterPath clip;
    clip.moveTo(16, 8);
    clip.lineTo(16, 17);
    clip.arcTo(QRectF(8, 13, 8, 8), 0, -180);
    clip.lineTo(8, 6);
    clip.arcTo(QRectF(8, 3, 6, 6), 180, -180);
    clip.lineTo(14, 16);
    clip.arcTo(QRectF(11, 14.5, 3, 3), 0, -180);
    clip.lineTo(11, 9);
    p.setPen(QPen(fore, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
    p.restore();
}

// The bars of a sound wave.
void audioGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    const qreal heights[] = {5, 11, 18, 9, 14, 7};
    p.setPen(QPen(fore, 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        const qreal x = 3.5 + i * 3.4;
        p.drawLine(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2));
    }
}

// A film camera: body with a play sign and lens.
void videoGlyph(QPainter &p, const QColor &fore, const QColor &back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawRoundedRect(QRectF(1, 6, 15, 12), 2.5, 2.5);
    p.drawPolygon(QPolygonF({QPointF(17, 12), QPointF(23, 7.5), QPointF(23, 16.5)}));
    p.setBrush(back);
    p.drawPolygon(QPolygonF({QPointF(6.5, 9), QPointF(6.5, 15), QPointF(11.5, 12)}));
}

// A speaker cone: the official accounts.
void officialGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fore);
    p.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(8, 9), QPointF(16, 3), QPointF(16, 21), QPointF(8, 15),
                             QPointF(2, 15)}));
    p.setPen(QPen(fore, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 7, 8, 10), -60 * 16, 120 * 16);
}

// Two links of a chain.
void linkGlyph(QPainter &p, const QColor &fore, const QColor &)
{
    p.save();
    p.translate(12, 12);
    p.rotate(-45);
    p.setPen(QPen(fore, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-10, -3.5, 12, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(-2, -3.5, 12, 7), 3.5, 3.5);
    p.restore();
}

// A flat rounded tile with a white pictogram in its middle: the category and
// detail icons. The pictogram fills four fifths of the tile's shorter side.
Draw icon(const QColor &colour, Glyph glyph, qreal radius = 4)
{
    return [=](QPainter &p, const QSize &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), radius, radius);
        const qreal side = qMin(s.width(), s.height()) * 0.8;
        p.translate((s.width() - side) / 2, (s.height() - side) / 2);
        p.scale(side / 24, side / 24);
        glyph(p, WHITE, colour);
    };
}

// A red packet: the envelope, its flap and the gold seal.
void redPacket(QPainter &p, const QSize &s)
{
    const qreal w = s.width(), h = s.height(), r = qMax(2.0, w / 10);
    p.setPen(Qt::NoPen);
    p.setBrush(RED);
    p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
    QPainterPath flap;
    flap.moveTo(0, r);
    flap.lineTo(0, h * 0.32);
    flap.quadTo(w / 2, h * 0.52, w, h * 0.32);
    flap.lineTo(w, r);
    flap.closeSubpath();
    p.setBrush(darker(RED, 115));
    p.drawRoundedRect(QRectF(0, 0, w, h * 0.3), r, r);
    p.drawPath(flap);
    p.setBrush(QColor(252, 206, 92));
    p.drawEllipse(QPointF(w / 2, h * 0.42), w * 0.16, w * 0.16);
}

// Eight dots on a ring, the dot of the frame drawn darkest: loading spinner.
Draw spinner(int frame)
{
    return [=](QPainter &p, const QSize &s) {
        const QPointF c(s.width() / 2.0, s.height() / 2.0);
        const qreal ring = s.width() * 0.34, dot = s.width() * 0.12;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            const int age = (frame - 1 - i + 8) % 8;
            QColor colour = BLUE;
            colour.setAlpha(255 - age * 30);
            p.setBrush(colour);
            const qreal a = i * M_PI / 4 - M_PI / 2;
            p.drawEllipse(c + QPointF(std::cos(a) * ring, std::sin(a) * ring), dot, dot);
        }
    };
}

// The phone of the scan head with a scan line that walks down its screen.
Draw scanningPhone(int frame)
{
    return [=](QPainter &p, const QSize &s) {
        const QRectF box(6, 2, s.width() - 12, s.height() - 4);
        phone(p, box, BLUE);
        const qreal top = box.top() + box.height() / 8, height = box.height() * 0.7;
        const qreal y = top + height * (frame - 1) / 7.0;
        p.setPen(QPen(GREEN, 3));
        p.drawLine(QPointF(box.left() + 8, y), QPointF(box.right() - 8, y));
    };
}

// Phone, a dotted line with one lit dot, computer: the device backup's
// animation.
Draw transfer(int frame)
{
    return [=](QPainter &p, const QSize &s) {
        phone(p, QRectF(40, 40, 80, 140), BLUE);
        computer(p, QRectF(s.width() - 190, 50, 150, 130), BLUE);
        p.setPen(Qt::NoPen);
        const int dots = 10;
        for (int i = 0; i < dots; ++i) {
            p.setBrush(i == frame ? GREEN : QColor(200, 200, 200));
            const qreal r = i == frame ? 7 : 5;
            p.drawEllipse(QPointF(150 + i * 18, 110), r, r);
        }
    };
}

// A picture with a title and lines of text under it on a light panel.
Draw notice(const QString &title, const QStringList &lines, const std::function<void(QPainter &, const QSize &)> &art)
{
    return [=](QPainter &p, const QSize &s) {
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.setBrush(QColor(248, 250, 252));
        p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 8, 8);
        art(p, s);
        text(p, QRectF(0, 24, s.width(), 40), title, QColor(51, 51, 51), 24, true);
        for (int i = 0; i < lines.size(); ++i)
            text(p, QRectF(40, 78 + i * 32, s.width() - 80, 28), lines[i], GREY_TEXT, 17, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
    };
}

// The pictures of image buttons named by -01 to -04 (or fewer) endings.
void buttonSet(const QString &stem, const QSize &size, const std::function<Draw(State)> &make, int states)
{
    for (int i = 0; i < states; ++i)
        save(QString("res/%1-0%2.png").arg(stem).arg(i + 1), size, make(State(i)));
}

// The normal, hover and pressed pictures of a button whose files are named
// freely.
void statePictures(const std::array<const char *, 3> &names, const QSize &size, const std::function<Draw(State)> &make)
{
    for (int i = 0; i < 3; ++i)
        save(QString("res/%1.png").arg(names[i]), size, make(State(i)));
}

void windowButtons()
{
    const QSize size(30, 30);
    const struct {
        const char *stem;
        void (*glyph)(QPainter &, const QRectF &);
    } buttons[] = {{"min", minGlyph}, {"max", maxGlyph}, {"backnm", restoreGlyph}, {"close", closeGlyph}};
    for (const auto &b : buttons) {
        const QByteArray stem(b.stem), hover = stem + "h", pressed = stem + "d";
        statePictures({stem.constData(), hover.constData(), pressed.constData()}, size,
                      [&](State s) { return windowButton(b.glyph, s); });
    }
    save("res/logo.png", QSize(32, 32), [](QPainter &p, const QSize &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(WHITE);
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 7, 7);
        phone(p, QRectF(9, 4, 14, 24), BLUE, 2);
    });
    save("res/ico-tclogo-01.png", QSize(20, 20), [](QPainter &p, const QSize &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(WHITE);
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
        phone(p, QRectF(6, 3, 8, 14), BLUE, 1.5);
    });
}

// Buttons named by number, one number per state.
void numberedButtons()
{
    const struct {
        int numbers[3];
        const char *caption;
        QSize size;
        QColor colour;
        bool outline;
    } buttons[] = {
        {{3, 15, 27}, "确定", {90, 32}, BLUE, false},
        {{5, 17, 29}, "取消", {90, 32}, QColor(150, 150, 150), true},
        {{11, 22, 34}, "返回", {100, 34}, BLUE, true},
        {{2, 14, 26}, "开始扫描", {160, 46}, GREEN, false},
    };
    for (const auto &b : buttons)
        for (int i = 0; i < 3; ++i) {
            const State state = State(i);
            save(QString("res/%1.png").arg(b.numbers[i]), b.size,
                 b.outline ? outlineButton(b.caption, b.colour, state) : filledButton(b.caption, b.colour, state));
        }
}

void textButtons()
{
    const struct {
        const char *stem;
        const char *caption;
        QSize size;
        QColor colour;
        int states;
        bool outline;
    } sets[] = {
        {"btn-dcxuanzhong", "导出选中", {120, 34}, BLUE, 4, false},
        {"btn-dcquanbu", "导出全部", {120, 34}, GREEN, 4, false},
        {"btn-chakan", "查看", {160, 52}, BLUE, 4, false},
        {"btn-qiehuan", "切换账号", {110, 32}, BLUE, 3, true},
        {"btn-qiehuanzh", "切换账号", {60, 18}, BLUE, 3, true},
        {"btn-shuaxin", "刷新列表", {100, 32}, BLUE, 3, true},
        {"btn-xuanze", "选择备份目录", {140, 32}, BLUE, 3, true},
    };
    for (const auto &b : sets)
        buttonSet(b.stem, b.size,
                  [&](State s) {
                      return b.outline ? outlineButton(b.caption, b.colour, s) : filledButton(b.caption, b.colour, s);
                  },
                  b.states);

    // The foot buttons have a normal and a hover picture only.
    const struct {
        const char *stem;
        const char *caption;
    } foot[] = {{"btn-foot-qq", "QQ客服"}, {"btn-foot-tel", "热线电话"}};
    for (const auto &f : foot)
        buttonSet(f.stem, QSize(120, 32), [&](State s) { return outlineButton(f.caption, GREY_TEXT, s); }, 2);

    // Pager buttons: first, previous, next, last page.
    const struct {
        const char *stem;
        bool toLeft;
        bool bar;
    } pager[] = {{"left-f", true, true}, {"left", true, false}, {"right", false, false}, {"right-l", false, true}};
    for (const auto &g : pager)
        buttonSet(g.stem, QSize(32, 28), [&](State s) { return pagerButton(g.toLeft, g.bar, s); }, 4);

    statePictures({"backupreconnect", "backupreconnecth", "backupreconnectd"}, QSize(160, 40),
                  [](State s) { return filledButton("重新连接", BLUE, s); });
    statePictures({"btn_retry_00", "btn_retry_02", "btn_retry_03"}, QSize(160, 40),
                  [](State s) { return outlineButton("下载iTunes", BLUE, s); });
    statePictures({"btn_back_01", "btn_back_02", "btn_back_03"}, QSize(140, 30),
                  [](State s) { return outlineButton("返回", BLUE, s); });
    save("res/backupstart.png", QSize(200, 50), filledButton("开始扫描", GREEN, NORMAL));
    save("res/backupstartd.png", QSize(200, 50), filledButton("开始扫描", GREEN, PRESSED));

    statePictures({"backuphelp", "backuphelph", "backuphelpd"}, QSize(72, 22),
                  [](State s) { return linkText("解决方案", s, 15); });
    statePictures({"backupitunes", "backupitunesh", "backupitunesd"}, QSize(218, 16),
                  [](State s) { return linkText("从iTunes备份文件恢复 >>", s, 14); });
}

void categoryIcons()
{
    const struct {
        const char *name;
        QColor colour;
        Glyph glyph;
    } icons[] = {
        {"Contact", QColor(255, 149, 0), contactGlyph},
        {"Messages", GREEN, messageGlyph},
        {"weixin", QColor(26, 173, 25), weixinGlyph},
        {"qqcontact", QColor(18, 183, 245), qqGlyph},
        {"Photos", QColor(255, 94, 58), pictureGlyph},
        {"wxpic", QColor(26, 173, 25), pictureGlyph},
        {"qqpic", QColor(18, 183, 245), pictureGlyph},
        {"apppic", QColor(142, 142, 147), pictureGlyph},
        {"ico-notes", QColor(255, 204, 0), noteGlyph},
        {"ico-rili", RED, calendarGlyph},
        {"ico-tixing", QColor(88, 86, 214), reminderGlyph},
        {"ico-safari", BLUE, compassGlyph},
        {"ico-notesfj", QColor(255, 204, 0), attachmentGlyph},
        {"ico-weixinfj", QColor(26, 173, 25), attachmentGlyph},
    };
    for (const auto &i : icons)
        save(QString("res/%1.png").arg(i.name), QSize(20, 20), icon(i.colour, i.glyph));
    for (int frame = 1; frame <= 8; ++frame)
        save(QString("res/jiaza%1.png").arg(frame), QSize(16, 16), spinner(frame));
}

void headBarPictures()
{
    const QSize tab(56, 56);
    save("res/icon_iphone_01.png", tab, [](QPainter &p, const QSize &) { phone(p, QRectF(14, 2, 28, 52), LIGHT_GREY); });
    save("res/icon_iphone_02.png", tab, [](QPainter &p, const QSize &) { phone(p, QRectF(14, 2, 28, 52), GREEN); });
    save("res/icon_itunes_01.png", tab, [](QPainter &p, const QSize &s) { musicSign(p, QRectF(QPoint(0, 0), s), LIGHT_GREY); });
    save("res/icon_itunes_02.png", tab, [](QPainter &p, const QSize &s) { musicSign(p, QRectF(QPoint(0, 0), s), GREEN); });
    save("res/itunes.png", QSize(64, 64), [](QPainter &p, const QSize &s) { musicSign(p, QRectF(QPoint(0, 0), s), BLUE); });
    for (int frame = 1; frame <= 8; ++frame)
        save(QString("res/phone-%1.png").arg(frame), QSize(56, 84), scanningPhone(frame));
}

void pagePictures()
{
    save("res/backupphone.png", QSize(160, 260), [](QPainter &p, const QSize &) {
        phone(p, QRectF(30, 10, 100, 180), BLUE, 4);
        p.setPen(QPen(LIGHT_GREY, 4));
        p.drawLine(QPointF(80, 192), QPointF(80, 230));
        p.setPen(Qt::NoPen);
        p.setBrush(LIGHT_GREY);
        p.drawRoundedRect(QRectF(68, 228, 24, 30), 3, 3);
    });
    save("res/backupcheckd.png", QSize(340, 56), [](QPainter &p, const QSize &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(ORANGE);
        p.drawEllipse(QRectF(4, 6, 44, 44));
        text(p, QRectF(4, 6, 44, 44), "?", WHITE, 32, true);
        text(p, QRectF(60, 0, s.width() - 60, s.height()), "设备已连接，但未能识别", QColor(51, 51, 51), 22, false,
             Qt::AlignLeft | Qt::AlignVCenter);
    });
    save("res/03_pic_right.png", QSize(420, 200), [](QPainter &p, const QSize &) {
        computer(p, QRectF(60, 20, 180, 160), BLUE);
        musicSign(p, QRectF(115, 40, 70, 70), GREEN);
        phone(p, QRectF(300, 50, 70, 130), BLUE);
    });
    for (int frame = 0; frame <= 9; ++frame)
        save(QString("res/bg_backuping_0%1.png").arg(frame), QSize(520, 220), transfer(frame));
    save("res/inter2.png", QSize(220, 180), [](QPainter &p, const QSize &) {
        phone(p, QRectF(40, 10, 90, 160), BLUE, 4);
        p.setPen(QPen(GREEN, 8));
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawEllipse(QPointF(140, 95), 36, 36);
        p.drawLine(QPointF(166, 121), QPointF(200, 155));
    });
    // The guide's link button lies over this picture at (200, 240), 218 x 16.
    save("res/page_04.png", QSize(631, 311), [](QPainter &p, const QSize &s) {
        notice("设备无法识别时，您可以：",
               {"方法一：重新插拔数据线，解锁手机并点击“信任此电脑”；", "方法二：换一根原装数据线或换一个USB接口后重试；"},
               [](QPainter &q, const QSize &) { phone(q, QRectF(520, 150, 70, 126), BLUE); })(p, s);
        text(p, QRectF(40, 236, 160, 24), "方法三：", GREY_TEXT, 17, false, Qt::AlignLeft | Qt::AlignVCenter);
    });
    save("res/backuperror.png", QSize(805, 460), [](QPainter &p, const QSize &s) {
        notice("备份失败，连接被中断",
               {"1. 请确认数据线连接牢固，备份过程中不要移动手机；", "2. 解锁手机，在弹出的提示中点击“信任此电脑”；",
                "3. 重新连接手机后再次扫描；", "4. 也可以使用iTunes备份文件进行恢复。"},
               [](QPainter &q, const QSize &) { phone(q, QRectF(620, 110, 110, 190), RED, 4); })(p, s);
    });
    save("res/pic-wfxwenjian.png", QSize(300, 240), [](QPainter &p, const QSize &s) {
        p.setPen(QPen(LIGHT_GREY, 4));
        p.setBrush(QColor(245, 245, 245));
        p.drawRoundedRect(QRectF(90, 30, 120, 140), 8, 8);
        p.drawLine(QPointF(115, 80), QPointF(185, 80));
        p.drawLine(QPointF(115, 110), QPointF(185, 110));
        text(p, QRectF(0, 190, s.width(), 40), "没有发现文件", LIGHT_GREY, 20);
    });
}

void resultPictures()
{
    const struct {
        const char *unselected;
        const char *selected;
        Glyph glyph;
    } tabs[] = {{"hyh", "hy", contactGlyph}, {"qunh", "qun", groupGlyph}, {"gzhh", "gzh", officialGlyph}};
    for (const auto &t : tabs) {
        save(QString("res/%1.png").arg(t.unselected), QSize(30, 22), icon(LIGHT_GREY, t.glyph, 5));
        save(QString("res/%1.png").arg(t.selected), QSize(30, 22), icon(QColor(73, 153, 214), t.glyph, 5));
    }
    // The state icons are drawn on an 18-pixel grid and shown at 14 pixels.
    save("res/wancheng.png", QSize(14, 14), [](QPainter &p, const QSize &s) {
        p.scale(s.width() / 18.0, s.height() / 18.0);
        p.setPen(Qt::NoPen);
        p.setBrush(GREEN);
        p.drawEllipse(QRectF(0, 0, 18, 18));
        p.setPen(QPen(WHITE, 2.2));
        p.drawPolyline(QPolygonF({QPointF(4.5, 9.5), QPointF(7.8, 12.8), QPointF(13.5, 5.5)}));
    });
    save("res/dengdai.png", QSize(14, 14), [](QPainter &p, const QSize &s) {
        p.scale(s.width() / 18.0, s.height() / 18.0);
        p.setPen(QPen(ORANGE, 2));
        p.setBrush(WHITE);
        p.drawEllipse(QRectF(1, 1, 16, 16));
        p.drawLine(QPointF(9, 9), QPointF(9, 4.5));
        p.drawLine(QPointF(9, 9), QPointF(12.5, 10.5));
    });
    const auto avatar = [](const QColor &back) {
        return [=](QPainter &p, const QSize &s) {
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
            person(p, QRectF(s.width() * 0.15, s.height() * 0.15, s.width() * 0.7, s.height() * 0.85), WHITE);
        };
    };
    save("res/unknown.png", QSize(40, 40), avatar(QColor(200, 200, 200)));
    save("res/disconnect.png", QSize(60, 60), avatar(QColor(170, 180, 190)));
    save("res/lianxiren.png", QSize(80, 80), avatar(QColor(255, 149, 0)));
    save("res/group.jpg", QSize(46, 46), [](QPainter &p, const QSize &s) {
        p.fillRect(QRect(QPoint(0, 0), s), QColor(18, 183, 245));
        person(p, QRectF(4, 12, 22, 34), QColor(255, 255, 255, 200));
        person(p, QRectF(18, 8, 24, 38), WHITE);
    }, "JPG");
    const struct {
        const char *name;
        QColor colour;
        Glyph glyph;
    } panels[] = {{"ico-beiwanglu-show", QColor(255, 204, 0), noteGlyph},
                  {"ico-rili-show", RED, calendarGlyph},
                  {"ico-tixing-show", QColor(88, 86, 214), reminderGlyph},
                  {"ico-safari-show", BLUE, compassGlyph}};
    for (const auto &i : panels)
        save(QString("res/%1.png").arg(i.name), QSize(80, 80), icon(i.colour, i.glyph, 16));
    const auto card = [](const QColor &frame, int width) {
        return [=](QPainter &p, const QSize &s) {
            p.setPen(QPen(frame, width));
            p.setBrush(WHITE);
            p.drawRoundedRect(QRectF(width / 2.0, width / 2.0, s.width() - width, s.height() - width), 6, 6);
        };
    };
    save("res/bg-fj-01.png", QSize(128, 128), card(QColor(220, 220, 220), 1));
    save("res/bg-fj-03.png", QSize(128, 128), card(BLUE, 3));
    save("res/ico-yinpin.png", QSize(90, 90), icon(QColor(255, 94, 58), audioGlyph, 14));
    save("res/ico-shipin.png", QSize(90, 90), icon(QColor(88, 86, 214), videoGlyph, 14));
    save("res/ico-tupian.png", QSize(90, 90), icon(GREEN, pictureGlyph, 14));
}

// Icons that the generated chat pages name under "images/".
void pageIcons()
{
    const auto triangle = [](const QColor &fill, bool pointsLeft) {
        return [=](QPainter &p, const QSize &s) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            const qreal w = s.width(), h = s.height();
            p.drawPolygon(pointsLeft ? QPolygonF({QPointF(0, h / 2), QPointF(w, 0), QPointF(w, h)})
                                     : QPolygonF({QPointF(w, h / 2), QPointF(0, 0), QPointF(0, h)}));
        };
    };
    // Received bubbles are grey so that they stand out from the white page.
    const QColor received(237, 237, 237);
    const QSize tri(8, 14);
    save("page/images/icon-tri0.png", tri, triangle(received, true));
    save("page/images/icon-tri1.png", tri, triangle(QColor(158, 234, 106), false));
    save("page/images/icon-tri3.png", tri, triangle(received, true));
    save("page/images/icon-tri4.png", tri, triangle(WHITE, false));
    save("page/images/icon-tri5.png", tri, triangle(QColor(250, 157, 59), true));
    save("page/images/icon-tri6.png", tri, triangle(QColor(250, 157, 59), false));
    save("page/images/faces05.png", QSize(40, 40), [](QPainter &p, const QSize &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 4, 4);
        person(p, QRectF(6, 6, 28, 34), WHITE);
    });
    save("page/images/hb01.png", QSize(40, 48), redPacket);
    save("page/images/hb02.png", QSize(16, 16), redPacket);
    save("page/images/icon-00.png", QSize(16, 16), icon(BLUE, linkGlyph, 3));
    save("page/images/icon-vedio.png", QSize(18, 18), icon(GREEN, videoGlyph, 3));
    const auto voice = [](const QColor &colour) {
        return [=](QPainter &p, const QSize &s) {
            p.setPen(QPen(colour, 2));
            p.setBrush(Qt::NoBrush);
            for (int i = 1; i <= 3; ++i)
                p.drawArc(QRectF(-i * 5.0, s.height() / 2.0 - i * 5.0, i * 10.0, i * 10.0), -45 * 16, 90 * 16);
        };
    };
    save("page/images/icon-voice.png", QSize(18, 20), voice(GREY_TEXT));
    save("page/images/icon-voice_0.png", QSize(18, 20), voice(GREEN));
    save("page/images/pic-wuneirong-01.png", QSize(200, 160), [](QPainter &p, const QSize &s) {
        p.setPen(QPen(LIGHT_GREY, 3));
        p.setBrush(QColor(245, 245, 245));
        p.drawRoundedRect(QRectF(60, 10, 80, 100), 6, 6);
        text(p, QRectF(0, 120, s.width(), 30), "暂无内容", LIGHT_GREY, 16);
    });
    const auto film = [](const QColor &back) {
        return [=](QPainter &p, const QSize &s) {
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), 6, 6);
            p.setBrush(WHITE);
            const QPointF c(s.width() / 2.0, s.height() / 2.0);
            const qreal r = s.height() / 5.0;
            p.drawPolygon(QPolygonF({c + QPointF(-r * 0.7, -r), c + QPointF(-r * 0.7, r), c + QPointF(r, 0)}));
        };
    };
    save("page/images/video.png", QSize(120, 90), film(QColor(60, 60, 60)));
    save("page/images/videob.png", QSize(160, 120), film(QColor(30, 30, 30)));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_images <resources folder>\n");
        return 2;
    }
    outFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outFolder + "/res");
    QDir().mkpath(outFolder + "/page/images");
    windowButtons();
    numberedButtons();
    textButtons();
    categoryIcons();
    headBarPictures();
    pagePictures();
    resultPictures();
    pageIcons();
    return 0;
}
