#include "DBPageDetailWeixinFujian.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "LoadHelper.h"
#include "ResultSource.h"
#include "backup.h"

namespace {

const int CHECK_BOX_POINTS = 13;
const int TITLE_POINTS = 14;
const int TITLE_BAR_HEIGHT = 30;
const int TITLE_INDENT = 30;
const int PAGING_BAR_HEIGHT = 36;
const QColor TITLE_COLOUR(255, 0, 46);

} // namespace

DBPageDetailWeixinFujian::DBPageDetailWeixinFujian(ResultSource &source, QWidget *parent)
    : ModelGridPage(parent), source(source)
{
    QHBoxLayout *pagingRow = buildGrid(CHECK_BOX_POINTS);

    title = new QLabel(this);
    title->setFont(QFont("微软雅黑", TITLE_POINTS));
    QPalette palette = title->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, TITLE_COLOUR);
    title->setPalette(palette);
    auto *switchButton = new QPushButton(this);
    LoadHelper::setButtonImage(switchButton, ":/new/image/res/btn-qiehuanzh-01.png",
                               ":/new/image/res/btn-qiehuanzh-02.png", ":/new/image/res/btn-qiehuanzh-03.png");
    auto *titleBar = new QWidget(this);
    titleBar->setFixedHeight(TITLE_BAR_HEIGHT);
    titleBar->setStyleSheet("background-color:rgb(227,255,243);");
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setMargin(0);
    titleRow->setSpacing(0);
    titleRow->addSpacing(TITLE_INDENT);
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    titleRow->addWidget(switchButton, 0, Qt::AlignVCenter);
    titleRow->addSpacing(TITLE_INDENT);

    pagingBar = new QWidget(this);
    pagingBar->setFixedHeight(PAGING_BAR_HEIGHT);
    pagingBar->setStyleSheet("background-color:#F0F7Fd;");
    // The bar is lower than the style's margins around the 20-pixel buttons.
    pagingRow->setContentsMargins(0, 0, 0, 0);
    pagingBar->setLayout(pagingRow);

    auto *column = new QVBoxLayout(this);
    column->setMargin(0);
    column->setSpacing(0);
    column->addWidget(titleBar);
    column->addWidget(tableView());
    column->addWidget(pagingBar);

    // Outside the layout: it lies over the empty grid.
    notice = new QLabel(this);
    notice->setPixmap(QPixmap(":/new/image/res/pic-wfxwenjian.png"));
    notice->setGeometry((PAGE_WIDTH - NOTICE_WIDTH) / 2, NOTICE_TOP, NOTICE_WIDTH, NOTICE_HEIGHT);

    connect(switchButton, &QPushButton::clicked, this, &DBPageDetailWeixinFujian::switchUser);
}

void DBPageDetailWeixinFujian::updateWXFujian(std::string account, wchat_account_info &info)
{
    title->setText(tr("当前显示微信 ") + QString::fromStdString(info.nickName) +
                   tr("，如需要查看其它账号请点击右侧\"切换\""));
    const auto current = source.currentBackup();
    if (!current)
        return;
    std::map<std::string, std::string> attachments;
    current->wchat_list_attachments(account, attachments);
    showAttachments(attachments);
}

void DBPageDetailWeixinFujian::showAttachments(const std::map<std::string, std::string> &attachments)
{
    if (!attachments.empty())
        emit exportsAvailable(true);
    std::vector<WchatAttachDataItem> tiles;
    tiles.reserve(attachments.size());
    for (const auto &attachment : attachments) {
        const QString relative = QString::fromStdString(attachment.first);
        WchatAttachDataItem tile;
        tile.caption = relative.mid(relative.lastIndexOf('/') + 1);
        tile.filePath = QString::fromStdString(attachment.second);
        tiles.push_back(tile);
    }
    notice->setVisible(tiles.empty());
    pagingBar->setVisible(!tiles.empty());
    model->initData(tiles);
    showNewItems();
}

void DBPageDetailWeixinFujian::resize(int width)
{
    notice->setGeometry((width - NOTICE_WIDTH) / 2, NOTICE_TOP, NOTICE_WIDTH, NOTICE_HEIGHT);
    ModelGridPage::resize(width);
}

void DBPageDetailWeixinFujian::switchUser()
{
    emit accountSwitchRequested();
    emit exportsAvailable(false);
}

int DBPageDetailWeixinFujian::itemCount() const
{
    return model->itemCount();
}
