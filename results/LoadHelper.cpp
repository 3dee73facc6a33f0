#include "LoadHelper.h"

#include <QPixmap>
#include <QPushButton>

void LoadHelper::setButtonImage(QPushButton *button, QString normal, QString hover, QString pressed,
                                QString disabled)
{
    const QByteArray n = normal.toLatin1(), h = hover.toLatin1(), p = pressed.toLatin1();
    QString sheet = QString::asprintf("QPushButton{border-image: url(%s);}QPushButton:hover{border-image: "
                                      "url(%s);}QPushButton:pressed{border-image: url(%s); }",
                                      n.constData(), h.constData(), p.constData());
    if (!disabled.isNull())
        sheet += QString::asprintf("QPushButton:!enabled{border-image: url(%s);}", disabled.toLatin1().constData());
    button->setStyleSheet(sheet);

    const QPixmap picture(normal);
    button->setFixedSize(picture.size());
}
