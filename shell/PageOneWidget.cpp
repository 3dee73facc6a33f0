#include "PageOneWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PageParts.h"

namespace {

const int TITLE_PIXELS = 21;
const int RIGHT_SPACING = 20;
const int HINT_SPACING = 5;
const int UPPER_STRETCH = 7;
const int FOOT_STRETCH = 3;

} // namespace

PageOneWidget::PageOneWidget(QWidget *parent) : BottomPage(parent)
{
    Init();
}

void PageOneWidget::Init()
{
    using namespace PageParts;
    auto *title = new QLabel(tr("请连接你的设备"), this);
    title->setFont(pixelFont(TITLE_PIXELS));
    auto *phone = new QLabel(this);
    phone->setPixmap(QPixmap(picture("backupphone.png")));
    auto *left = new QVBoxLayout;
    left->addStretch(1);
    left->addWidget(title, 0, Qt::AlignCenter);
    left->addStretch(1);
    left->addWidget(phone, 0, Qt::AlignHCenter | Qt::AlignTop);
    left->addStretch(2);

    QPushButton *heading = imageButton(this, "backupcheckd.png", "backupcheckd.png", "backupcheckd.png", false);
    QPushButton *solution = imageButton(this, "backuphelp.png", "backuphelph.png", "backuphelpd.png", true);
    QPushButton *reconnect =
        imageButton(this, "backupreconnect.png", "backupreconnecth.png", "backupreconnectd.png", true);
    auto *look = new QLabel(tr("查看"), this);
    auto *orTry = new QLabel(tr("或者点击\"重新连接\"试试"), this);
    auto *hint = new QHBoxLayout;
    hint->setMargin(0);
    hint->setSpacing(HINT_SPACING);
    hint->addWidget(look, 0, Qt::AlignRight);
    hint->addWidget(solution);
    hint->addWidget(orTry, 0, Qt::AlignLeft);
    auto *right = new QVBoxLayout;
    right->setSpacing(RIGHT_SPACING);
    right->addStretch(2);
    right->addWidget(heading);
    right->addLayout(hint);
    right->addWidget(reconnect);
    right->addStretch(3);

    auto *upper = new QHBoxLayout;
    upper->addStretch(2);
    upper->addLayout(left);
    upper->addStretch(1);
    upper->addLayout(right);
    upper->addStretch(3);

    auto *foot = new QHBoxLayout;
    foot->addStretch();
    addSupportButtons(foot);
    foot->addStretch();

    auto *page = new QVBoxLayout(this);
    page->addLayout(upper, UPPER_STRETCH);
    page->addLayout(foot, FOOT_STRETCH);

    connect(solution, &QPushButton::clicked, this, &PageOneWidget::guideRequested);
    connect(reconnect, &QPushButton::clicked, this, &PageOneWidget::reconnectRequested);
}
