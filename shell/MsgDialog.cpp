#include "MsgDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QX11Info>
#include <algorithm>
#include <cmath>

#include "LoadHelper.h"

namespace {

const int SHADOW = 4;
const QSize DIALOG_SIZE(338, 208);
const int TITLE_HEIGHT = 30;
// The text's least height: a short text stands centred in it.
const int TEXT_HEIGHT = 100;
const int TEXT_MARGIN = 50;
const int TEXT_WIDTH = DIALOG_SIZE.width() - 2 * SHADOW - 2 * TEXT_MARGIN;
const int SHADOW_RINGS = 4;
const QColor BORDER(160, 160, 160);

// A translucent window shows what lies below it only where a compositor
// draws the desktop; elsewhere its clear pixels turn black. X11 desktops run
// one or not, offscreen has none, the other platforms composite themselves.
bool desktopComposites()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == "xcb")
        return QX11Info::isCompositingManagerRunning();
    return platform != "offscreen" && platform != "minimal";
}

QFont titleFont()
{
    QFont font("微软雅黑");
    font.setPointSize(14);
    return font;
}

QPushButton *imageButton(QWidget *parent, const char *name, const QString &normal, const QString &hover,
                         const QString &pressed)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    LoadHelper::setButtonImage(button, normal, hover, pressed);
    return button;
}

} // namespace

MsgDialog::MsgDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground, desktopComposites());
    setAttribute(Qt::WA_DeleteOnClose);
}

MsgDialog *MsgDialog::showNotice(QWidget *parent, const QString &title, const QString &text)
{
    auto *notice = new MsgDialog(parent);
    notice->Init(true);
    notice->setModal(true);
    notice->setDlgInfo(title, text);
    notice->show();
    return notice;
}

void MsgDialog::Init(bool okOnly)
{
    dragging = false;

    content = new QWidget(this);
    auto *titleStrip = new QWidget(content);
    titleStrip->setStyleSheet("background:rgb(50, 142, 222);");
    titleStrip->setFixedHeight(TITLE_HEIGHT);
    auto *logo = new QLabel(titleStrip);
    logo->setFixedSize(20, 20);
    logo->setStyleSheet("QLabel{image: url(:/new/image/res/ico-tclogo-01.png);}");
    titleLabel = new QLabel(titleStrip);
    titleLabel->setFont(titleFont());
    titleLabel->setStyleSheet("color: rgb(255, 255, 255)");
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPushButton *closeButton = imageButton(titleStrip, "closeButton", ":/new/image/res/close.png",
                                           ":/new/image/res/closeh.png", ":/new/image/res/closed.png");
    auto *titleRow = new QHBoxLayout(titleStrip);
    titleRow->setMargin(0);
    titleRow->addSpacing(10);
    titleRow->addWidget(logo, 0, Qt::AlignVCenter);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(closeButton);

    textLabel = new QLabel(content);
    textLabel->setFont(titleFont());
    textLabel->setWordWrap(true);
    textLabel->setFixedWidth(TEXT_WIDTH);
    auto *textRow = new QHBoxLayout;
    textRow->addSpacing(TEXT_MARGIN);
    textRow->addWidget(textLabel);
    textRow->addSpacing(TEXT_MARGIN);

    QPushButton *okButton = imageButton(content, "okButton", ":/new/image/res/3.png", ":/new/image/res/15.png",
                                        ":/new/image/res/27.png");
    okButton->setCursor(Qt::PointingHandCursor);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(okButton);
    if (!okOnly) {
        QPushButton *cancelButton = imageButton(content, "cancelButton", ":/new/image/res/5.png",
                                                ":/new/image/res/17.png", ":/new/image/res/29.png");
        cancelButton->setCursor(Qt::PointingHandCursor);
        buttonRow->addStretch(1);
        buttonRow->addWidget(cancelButton);
        connect(cancelButton, &QPushButton::clicked, this, &MsgDialog::cancelClick);
    }
    buttonRow->addStretch(1);

    auto *column = new QVBoxLayout(content);
    column->setMargin(0);
    column->setSpacing(0);
    column->addWidget(titleStrip);
    column->addLayout(textRow);
    column->addStretch(1);
    column->addLayout(buttonRow);
    column->addSpacing(25);
    fitText();

    connect(okButton, &QPushButton::clicked, this, &MsgDialog::okClick);
    connect(closeButton, &QPushButton::clicked, this, &MsgDialog::cancelClick);
}

void MsgDialog::setDlgInfo(const QString &title, const QString &text)
{
    if (!title.isEmpty())
        titleLabel->setText(title);
    if (!text.isEmpty()) {
        textLabel->setText(text);
        fitText();
    }
}

void MsgDialog::fitText()
{
    const int textHeight = std::max(TEXT_HEIGHT, textLabel->heightForWidth(TEXT_WIDTH));
    textLabel->setFixedHeight(textHeight);
    const QSize size(DIALOG_SIZE.width(), DIALOG_SIZE.height() + textHeight - TEXT_HEIGHT);
    content->setGeometry(SHADOW, SHADOW, size.width() - 2 * SHADOW, size.height() - 2 * SHADOW);
    setFixedSize(size);
}

void MsgDialog::okClick()
{
    accept();
    close();
}

void MsgDialog::cancelClick()
{
    reject();
    close();
}

void MsgDialog::mousePressEvent(QMouseEvent *event)
{
    dragOffset = event->globalPos() - pos();
    if (dragOffset.y() > TITLE_HEIGHT)
        return;
    dragging = true;
    QDialog::mousePressEvent(event);
}

void MsgDialog::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void MsgDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - dragOffset;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            dragOffset = event->globalPos() - pos();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void MsgDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width(), h = height();
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        // Without a compositor: white to the edge and a thin line around.
        painter.fillRect(rect(), Qt::white);
        painter.setPen(BORDER);
        painter.drawRect(0, 0, w - 1, h - 1);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.addRect(SHADOW, SHADOW, w - 2 * SHADOW, h - 2 * SHADOW);
    painter.fillPath(body, Qt::white);

    for (int i = 0; i < SHADOW_RINGS; ++i) {
        QColor ring(0, 0, 0, int(40 - 10 * std::sqrt(i)));
        painter.setPen(ring);
        painter.drawRect(SHADOW - i, SHADOW - i, w - 2 * SHADOW + 2 * i, h - 2 * SHADOW + 2 * i);
    }
}
