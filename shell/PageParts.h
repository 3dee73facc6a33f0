#ifndef LOOMFIX_SHELL_PAGEPARTS_H
#define LOOMFIX_SHELL_PAGEPARTS_H

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPushButton;

// Pieces shared by the head bars and the bottom pages.
namespace PageParts {

// The height of a bottom page: the window's 720 less its 145-pixel head band.
const int PAGE_HEIGHT = 575;

// The green progress bar on grey of the scan head and the connected page.
extern const char *const PROGRESS_STYLE;

// The resource path of a picture of the bundle.
QString picture(const QString &fileName);
// "微软雅黑" at a point size or a pixel size.
QFont pointFont(int points);
QFont pixelFont(int pixels);
// Sets the window-text colour of every colour group.
void setTextColour(QWidget *widget, const QColor &colour);
// An image button from three pictures of the bundle (file names); the
// pointing-hand cursor when handCursor.
QPushButton *imageButton(QWidget *parent, const QString &normal, const QString &hover, const QString &pressed,
                         bool handCursor);
// The customer-service (QQ) and hot-line buttons of the page feet.
QPushButton *customerButton(QWidget *parent);
QPushButton *hotLineButton(QWidget *parent);

} // namespace PageParts

#endif
