#include "PageThreeWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PageParts.h"

namespace {

const int SPACING = 40;
const int TEXT_PIXELS = 21;
const QColor TEXT_COLOUR(0, 161, 231);

} // namespace

PageThreeWidget::PageThreeWidget(QWidget *parent) : BottomPage(parent)
{
    Init();
}

void PageThreeWidget::Init()
{
    using namespace PageParts;
    auto *text = new QLabel(tr("连接、扫描设备需要安装最新版iTunes, 安装完成后记得点击\"重新连接\"哦"), this);
    text->setFont(pixelFont(TEXT_PIXELS));
    setTextColour(text, TEXT_COLOUR);
    auto *picturePanel = new QLabel(this);
    picturePanel->setPixmap(QPixmap(picture("03_pic_right.png")));
    QPushButton *reconnect =
        imageButton(this, "backupreconnect.png", "backupreconnecth.png", "backupreconnectd.png", false);
    QPushButton *download = imageButton(this, "btn_retry_00.png", "btn_retry_02.png", "btn_retry_03.png", false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reconnect);
    buttons->addWidget(download);
    buttons->addStretch();
    auto *page = new QVBoxLayout(this);
    page->setSpacing(SPACING);
    page->addStretch();
    page->addWidget(text, 0, Qt::AlignCenter);
    page->addWidget(picturePanel, 0, Qt::AlignCenter);
    page->addLayout(buttons);
    page->addStretch();

    connect(reconnect, &QPushButton::clicked, this, &PageThreeWidget::reconnectRequested);
    connect(download, &QPushButton::clicked, this, &PageThreeWidget::downloadItunesRequested);
}
