#include "PageTwoWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PageParts.h"
#include "TableWidgetEx.h"

namespace {

const int CONTENT_WIDTH = 900;
const int TEXT_POINTS = 13;
const int PAGE_TOP_MARGIN = 30;
const int PAGE_SPACING = 15;
const int START_RIGHT_SPACING = 86;
const int BOTTOM_SPACING = 40;

QLabel *line(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(CONTENT_WIDTH);
    label->setFont(PageParts::pointFont(TEXT_POINTS));
    return label;
}

} // namespace

PageTwoWidget::PageTwoWidget(QWidget *parent) : BottomPage(parent)
{
    Init();
}

void PageTwoWidget::Init()
{
    using namespace PageParts;
    table = new TableWidgetEx;
    QLabel *choose = line(this, tr("从下面选择一个备份文件开始扫描"));
    QLabel *missing = line(this, tr("如果设备中没有出现你的设备信息，可能是您的"));
    QLabel *notSynced = line(this, tr("设备未通过iTunes同步。您可以进行一下操作："));

    auto *folderRow = new QWidget(this);
    folderRow->setFixedWidth(CONTENT_WIDTH);
    QPushButton *refresh = imageButton(folderRow, "btn-shuaxin-01.png", "btn-shuaxin-02.png", "btn-shuaxin-03.png", true);
    refresh->setObjectName("refreshButton");
    QPushButton *folder = imageButton(folderRow, "btn-xuanze-01.png", "btn-xuanze-02.png", "btn-xuanze-03.png", true);
    auto *folderLayout = new QHBoxLayout(folderRow);
    // The style's default margins would push the page past its 575 pixels.
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(refresh);
    folderLayout->addWidget(folder);
    folderLayout->addStretch();

    QPushButton *start = imageButton(this, "2.png", "14.png", "26.png", true);
    start->setObjectName("startButton");
    auto *foot = new QHBoxLayout;
    foot->addStretch(3);
    addSupportButtons(foot, Qt::AlignBottom);
    foot->addStretch(1);
    foot->addWidget(start, 0, Qt::AlignTop);
    foot->addSpacing(START_RIGHT_SPACING);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, PAGE_TOP_MARGIN, 0, 0);
    page->setSpacing(PAGE_SPACING);
    page->addStretch(1);
    for (QWidget *centred : {static_cast<QWidget *>(choose), static_cast<QWidget *>(table),
                             static_cast<QWidget *>(missing), static_cast<QWidget *>(notSynced), folderRow})
        page->addWidget(centred, 0, Qt::AlignHCenter);
    page->addStretch(1);
    page->addLayout(foot);
    page->addSpacing(BOTTOM_SPACING);

    connect(refresh, &QPushButton::clicked, this, &PageTwoWidget::refreshRequested);
    connect(folder, &QPushButton::clicked, this, &PageTwoWidget::backupFolderRequested);
    connect(start, &QPushButton::clicked, this, &PageTwoWidget::startScanRequested);
}

bool PageTwoWidget::insertScanDevice(const QString &name, const QString &time, const QString &serial)
{
    return table->insertScanDevice(name, time, serial);
}

void PageTwoWidget::clearTable()
{
    table->reset();
}

bool PageTwoWidget::getDefaultDeviceSerial(QString &name, QString &time, QString &serial) const
{
    return table->getDefaultDeviceSerial(name, time, serial);
}
