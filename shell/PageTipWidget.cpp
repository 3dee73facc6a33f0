#include "PageTipWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PageParts.h"

namespace {

// The button's place inside the picture's area, centred in the window: well
// inside the picture's panel, clear of its bottom line.
const QSize AREA(805, 581);
const QRect BUTTON_IN_AREA(605, 341, 160, 40);
const int BOTTOM_SPACING = 20;

} // namespace

PageTipWidget::PageTipWidget(QWidget *parent, const QSize &windowSize) : BottomPage(parent), windowSize(windowSize)
{
    Init();
}

void PageTipWidget::Init()
{
    using namespace PageParts;
    pictureLabel = new QLabel(this);
    pictureLabel->setPixmap(QPixmap(picture("backuperror.png")));
    reconnectButton = imageButton(this, "backupreconnect.png", "backupreconnecth.png", "backupreconnectd.png", false);
    reconnectButton->setObjectName("reconnectButton");

    auto *foot = new QHBoxLayout;
    foot->addStretch();
    addSupportButtons(foot);
    foot->addStretch();
    auto *page = new QVBoxLayout(this);
    page->addStretch();
    page->addWidget(pictureLabel, 0, Qt::AlignHCenter);
    page->addStretch();
    page->addLayout(foot);
    page->addSpacing(BOTTOM_SPACING);

    resize();
    connect(reconnectButton, &QPushButton::clicked, this, &PageTipWidget::reconnectRequested);
}

QRect PageTipWidget::reconnectPlace(QSize window)
{
    return QRect((window.width() - AREA.width()) / 2 + BUTTON_IN_AREA.x(),
                 (window.height() - AREA.height()) / 2 + BUTTON_IN_AREA.y(), BUTTON_IN_AREA.width(),
                 BUTTON_IN_AREA.height());
}

void PageTipWidget::resize()
{
    reconnectButton->setGeometry(reconnectPlace(windowSize));
    reconnectButton->raise();
}
