#include "ListItemEx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>

namespace {

const int ICON_SIZE = 18;
const int ROW_INDENT = 10;
const QColor ROW_TEXT(102, 102, 102);

int sharedFrame = 1;

QString framePath(int frame)
{
    return QString(":/new/image/res/jiaza%1.png").arg(frame);
}

QFont rowFont()
{
    return QFont("微软雅黑", 13);
}

void giveRowText(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::Text, ROW_TEXT);
    palette.setColor(QPalette::All, QPalette::WindowText, ROW_TEXT);
    label->setPalette(palette);
    label->setFont(rowFont());
    label->setTextFormat(Qt::PlainText);
}

void paintWhite(QWidget *widget)
{
    QPainter painter(widget);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(widget->rect());
}

} // namespace

ListItemEx::ListItemEx(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(ROW_HEIGHT);
}

void ListItemEx::Init(const QString &iconPath, const QString &text)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ROW_INDENT, 0, 0, 0);
    iconLabel = new QLabel(this);
    iconLabel->setFixedSize(ICON_SIZE, ICON_SIZE);
    iconLabel->setPixmap(QPixmap(iconPath));
    iconLabel->setScaledContents(true);
    nameLabel = new QLabel(text, this);
    giveRowText(nameLabel);
    gifLabel = new QLabel(this);
    gifLabel->setPixmap(QPixmap(framePath(1)));
    gifLabel->hide();
    row->addWidget(iconLabel);
    row->addWidget(nameLabel);
    row->addWidget(gifLabel);
    row->addStretch(1);
}

void ListItemEx::startGif()
{
    if (timerId != 0)
        killTimer(timerId);
    gifLabel->show();
    timerId = startTimer(FRAME_INTERVAL_MS, Qt::CoarseTimer);
}

void ListItemEx::stopGif()
{
    gifLabel->hide();
    if (timerId != 0)
        killTimer(timerId);
    timerId = 0;
}

void ListItemEx::updateLabelText(const QString &text)
{
    nameLabel->setText(text);
    nameLabel->repaint();
}

QString ListItemEx::getLabelText() const
{
    return nameLabel->text();
}

int ListItemEx::nextFrame()
{
    return sharedFrame;
}

void ListItemEx::timerEvent(QTimerEvent *)
{
    gifLabel->setPixmap(QPixmap(framePath(sharedFrame)));
    sharedFrame = sharedFrame >= FRAME_COUNT ? 1 : sharedFrame + 1;
}

void ListItemEx::paintEvent(QPaintEvent *event)
{
    // An enabled row lets the list's selection colour show through.
    if (!isEnabled())
        paintWhite(this);
    QWidget::paintEvent(event);
}

ListLabelItem::ListLabelItem(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(ListItemEx::ROW_HEIGHT);
}

void ListLabelItem::Init(const QString &text)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ROW_INDENT, 0, 0, 0);
    row->setSpacing(0);
    auto *label = new QLabel(text, this);
    giveRowText(label);
    label->setFixedHeight(ListItemEx::ROW_HEIGHT);
    row->addWidget(label);
}

void ListLabelItem::paintEvent(QPaintEvent *event)
{
    paintWhite(this);
    QWidget::paintEvent(event);
}
