#include "DBPageDetailQQ.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <map>

#include "ChatListParts.h"
#include "DBHolder.h"
#include "HeadImageCache.h"
#include "LoadHelper.h"
#include "OptionItem.h"
#include "ResultSource.h"
#include "RecordItemDelegate.h"
#include "ResultFiles.h"
#include "detail_head_title.h"

namespace {

const int TOP_BAR_HEIGHT = 80;
const int SEARCH_HEIGHT = 30;
const int TAB_HEIGHT = 58;
const int LIST_HEADER_HEIGHT = 38;
const int BOTTOM_BAR_HEIGHT = 36;
const int HEAD_PANEL_HEIGHT = 80;
const int PICTURE_SIZE = 40;
const int LEFT_STRETCH = 2;
const int RIGHT_STRETCH = 3;
const int CONTROL_FONT_SIZE = 13;
const int NICKNAME_FONT_SIZE = 14;
// The lists of ResultSource::getQQFriendsInfo.
const int LIST_FRIENDS = ResultSource::FRIENDS;
const int LIST_GROUPS = ResultSource::QQ_GROUPS;
const char SORT_BUTTON_STYLE[] = "QPushButton{background:#FFFFFF;border:0px;}";

// The sort buttons' directions: true after an ascending sort by that key.
// One pair for both lists and every account.
bool dateAscending = false;
bool countAscending = false;

QFont yaheiFont(int pointSize)
{
    QFont made("微软雅黑");
    made.setPointSize(pointSize);
    return made;
}

// The rows of one list of the account, in number order.
std::vector<QQModelItem> rowsOf(const std::map<long long, mqq_detail> &entries, const QString &uin, bool friends)
{
    std::vector<QQModelItem> rows;
    for (const auto &entry : entries) {
        const mqq_detail &detail = entry.second;
        QQModelItem row;
        row.name = detail.name.empty() ? QString::number(entry.first) : QString::fromStdString(detail.name);
        row.lastTime = QString::fromStdString(detail.last_time);
        row.countText = detail.delete_count != 0 ? QString("%1(%2)").arg(detail.count).arg(detail.delete_count)
                                                  : QString("%1").arg(detail.count);
        row.extraText = QString::fromStdString(detail.info);
        row.headImgPath = friends ? HeadImageCache::qqFriendImage(uin, entry.first)
                                  : HeadImageCache::qqGroupImage(uin, entry.first);
        row.uin = entry.first;
        row.chatCount = detail.count;
        row.deleted = detail.delete_count != 0;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

DBPageDetailQQ::DBPageDetailQQ(ResultSource &source, QWidget *parent) : QWidget(parent), source(source)
{
    Init();
}

QString DBPageDetailQQ::conversationFile() const
{
    return source.dataFolder() + "/qqweb.html";
}

void DBPageDetailQQ::Init()
{
    InitQQFriendsList();
    headTitle = new detail_head_title(this);
    headTitle->setFixedHeight(HEAD_PANEL_HEIGHT);
    web = new QWebEngineView(this);
    web->load(QUrl());
    auto *right = new QVBoxLayout;
    right->addWidget(headTitle);
    right->addWidget(web);

    auto *page = new QHBoxLayout(this);
    page->setMargin(0);
    page->setSpacing(0);
    page->addWidget(makeLeftColumn(), LEFT_STRETCH);
    page->addWidget(ChatListParts::dividerLine(this, true));
    page->addLayout(right, RIGHT_STRETCH);

    connect(searchBox, &QLineEdit::textChanged, this, &DBPageDetailQQ::textChanged);
    connect(friendTab, &OptionItem::clicked, this, &DBPageDetailQQ::itemFriendClick);
    connect(groupTab, &OptionItem::clicked, this, &DBPageDetailQQ::itemQunClick);
    connect(switchButton, &QPushButton::clicked, this, &DBPageDetailQQ::switchUser);
    connect(table, &QTableView::clicked, this, &DBPageDetailQQ::tableItemClick);
    connect(hideEmptyBox, &QCheckBox::clicked, this, &DBPageDetailQQ::hideEmptyRecord);
    connect(selectAllBox, &QCheckBox::clicked, this, &DBPageDetailQQ::headCheckClicked);
    connect(lastTimeButton, &QPushButton::clicked, this, &DBPageDetailQQ::lasttimeClick);
    connect(countButton, &QPushButton::clicked, this, &DBPageDetailQQ::countClick);
}

void DBPageDetailQQ::InitQQFriendsList()
{
    friendModel = new QQModel(this);
    groupModel = new QQModel(this);
    // One painter for the program's lifetime, as the rows may outlive a page.
    static QQItemDeletegate *const rows = new QQItemDeletegate;
    table = ChatListParts::makeList(this, rows, friendModel);
}

QWidget *DBPageDetailQQ::makeLeftColumn()
{
    auto *left = new QWidget(this);

    auto *top = new QWidget(left);
    top->setFixedHeight(TOP_BAR_HEIGHT);
    accountPicture = new QLabel(top);
    accountPicture->setPixmap(QPixmap(":/new/image/res/disconnect.png"));
    nicknameLabel = new QLabel(top);
    nicknameLabel->setTextFormat(Qt::PlainText);
    switchButton = new QPushButton(top);
    LoadHelper::setButtonImage(switchButton, ":/new/image/res/btn-qiehuan-01.png",
                               ":/new/image/res/btn-qiehuan-02.png", ":/new/image/res/btn-qiehuan-03.png");
    switchButton->setCursor(Qt::PointingHandCursor);
    auto *topRow = new QHBoxLayout(top);
    topRow->addSpacing(25);
    topRow->addWidget(accountPicture);
    topRow->addSpacing(20);
    topRow->addWidget(nicknameLabel);
    topRow->addStretch();
    topRow->addWidget(switchButton, 0, Qt::AlignBottom);
    topRow->addSpacing(20);

    searchBox = new QLineEdit(left);
    searchBox->setFixedHeight(SEARCH_HEIGHT);
    searchBox->setPlaceholderText(tr("搜索：好友，群"));
    searchBox->setStyleSheet("QLineEdit {border:1px solid #E5E5E5;}");
    searchBox->setFont(yaheiFont(CONTROL_FONT_SIZE));

    auto *tabs = new QWidget(left);
    tabs->setFixedHeight(TAB_HEIGHT);
    friendTab = new OptionItem(tabs);
    friendTab->Init(":/new/image/res/hyh.png", ":/new/image/res/hy.png", tr("好友"));
    friendTab->changeStatus(true);
    groupTab = new OptionItem(tabs);
    groupTab->Init(":/new/image/res/qunh.png", ":/new/image/res/qun.png", tr("群"));
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setMargin(0);
    tabRow->setSpacing(0);
    for (OptionItem *tab : {friendTab, groupTab}) {
        tab->setFixedHeight(TAB_HEIGHT);
        tab->setCursor(Qt::PointingHandCursor);
        tabRow->addWidget(tab);
    }

    auto *header = new QWidget(left);
    header->setFixedHeight(LIST_HEADER_HEIGHT);
    selectAllBox = new QCheckBox(tr("   好友"), header);
    lastTimeButton = new QPushButton(tr("最后日期 ▼"), header);
    countButton = new QPushButton(tr("总数 ▼"), header);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setMargin(0);
    headerRow->setSpacing(0);
    headerRow->addSpacing(20);
    headerRow->addWidget(selectAllBox);
    headerRow->addWidget(ChatListParts::dividerLine(header, true));
    headerRow->addWidget(lastTimeButton);
    headerRow->addWidget(ChatListParts::dividerLine(header, true));
    headerRow->addWidget(countButton);
    for (QPushButton *button : {lastTimeButton, countButton})
        button->setStyleSheet(SORT_BUTTON_STYLE);

    auto *bottom = new QWidget(left);
    bottom->setFixedHeight(BOTTOM_BAR_HEIGHT);
    bottom->setStyleSheet("background-color: rgb(222,236,248);");
    hideEmptyBox = new QCheckBox(tr("隐藏无聊天记录好友"), bottom);
    hideEmptyBox->setFont(yaheiFont(CONTROL_FONT_SIZE));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setMargin(0);
    bottomRow->setSpacing(0);
    bottomRow->addSpacing(20);
    bottomRow->addStretch();
    bottomRow->addWidget(hideEmptyBox);
    bottomRow->addStretch();

    auto *column = new QVBoxLayout(left);
    column->setMargin(0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(searchBox);
    column->addWidget(tabs);
    column->addWidget(ChatListParts::dividerLine(left, false));
    column->addWidget(header);
    column->addWidget(table);
    column->addWidget(bottom);
    return left;
}

void DBPageDetailQQ::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setBrush(QColor(255, 255, 255));
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}

void DBPageDetailQQ::updateQQFriendsInfo(std::string key, const mqq_account_detail &account)
{
    searchBox->clear();
    nicknameLabel->setText(tr("昵称：") + QString::fromStdString(account.nickname));
    nicknameLabel->setFont(yaheiFont(NICKNAME_FONT_SIZE));
    const QString uin = QString::fromStdString(account.uin);
    accountPicture->setScaledContents(true);
    accountPicture->setPixmap(QPixmap(HeadImageCache::qqAccountImage(uin)));
    accountPicture->setFixedSize(PICTURE_SIZE, PICTURE_SIZE);

    const std::string backupKey = source.backupKey().toUtf8().toStdString();
    std::map<long long, mqq_detail> friends, groups;
    source.getQQFriendsInfo(backupKey, key, friends, LIST_FRIENDS);
    source.getQQFriendsInfo(backupKey, key, groups, LIST_GROUPS);
    friendModel->initData(rowsOf(friends, uin, true));
    groupModel->initData(rowsOf(groups, uin, false));
    for (QQModel *model : {friendModel, groupModel}) {
        model->setNochatSelect(true);
        model->filter(FILTER_KEEP_MARKED, QString());
    }
    hideEmptyBox->setChecked(true);
    fitRows();
    openFirstRow(friendModel);
}

void DBPageDetailQQ::openFirstRow(const QQModel *model)
{
    const std::vector<QQModelItem> shown = model->getData();
    headTitle->setVisible(!shown.empty());
    const QQModelItem empty;
    openItemWeb(shown.empty() ? &empty : &shown.front());
}

void DBPageDetailQQ::openItemWeb(const QQModelItem *row)
{
    const QString path = conversationFile();
    const auto &accounts = source.store().qqAccounts;
    const auto stored = accounts.find(currentAccount.toUtf8().toStdString());
    const mqq_account_detail account = stored == accounts.end() ? mqq_account_detail() : stored->second;
    const auto backup = source.currentBackup();
    if (!backup)
        return;
    const bool group = groupTab->isSelect();
    headTitle->updateInfo(account, row, !group);
    if (!emptyPageFile(path)) {
        web->setHtml(QString());
        return;
    }
    const std::string key = currentAccount.toUtf8().toStdString(), file = path.toUtf8().toStdString();
    if (group)
        backup->mqq_get_group_record_html(key, row->uin, file, false);
    else
        backup->mqq_get_friend_record_html(key, row->uin, file, false);
    web->load(QUrl::fromLocalFile(path));
}

void DBPageDetailQQ::tableItemClick(const QModelIndex &index)
{
    const QQModelItem *row = getSelectModel()->getItemData(index);
    if (!row)
        return;
    headTitle->setFixedHeight(HEAD_PANEL_HEIGHT);
    headTitle->setVisible(true);
    openItemWeb(row);
}

void DBPageDetailQQ::showList(QQModel *model, OptionItem *selected, OptionItem *other)
{
    selectAllBox->setChecked(model->isHeadcheckSelect());
    hideEmptyBox->setChecked(model->isNochatSelect());
    selected->changeStatus(true);
    other->changeStatus(false);
    table->setModel(model);
    fitRows();
    openFirstRow(model);
}

void DBPageDetailQQ::itemFriendClick()
{
    showList(friendModel, friendTab, groupTab);
}

void DBPageDetailQQ::itemQunClick()
{
    showList(groupModel, groupTab, friendTab);
}

void DBPageDetailQQ::resetListStatus()
{
    friendModel->clearStatus();
    groupModel->clearStatus();
    itemFriendClick();
}

void DBPageDetailQQ::switchUser()
{
    emit accountSwitchRequested();
    resetListStatus();
    searchBox->clear();
}

QQModel *DBPageDetailQQ::getSelectModel() const
{
    if (groupTab->isSelect())
        return groupModel;
    return friendTab->isSelect() ? friendModel : nullptr;
}

void DBPageDetailQQ::textChanged(const QString &text)
{
    friendModel->filter(FILTER_SEARCH, text);
    groupModel->filter(FILTER_SEARCH, text);
}

void DBPageDetailQQ::hideEmptyRecord(bool bCheck)
{
    QQModel *model = getSelectModel();
    model->filter(bCheck ? FILTER_KEEP_MARKED : FILTER_SHOW_ALL, QString());
    model->setNochatSelect(bCheck);
    fitRows();
}

void DBPageDetailQQ::headCheckClicked(bool checked)
{
    QQModel *model = getSelectModel();
    model->setHeadcheckStatus(checked);
    model->selectAll(checked);
}

void DBPageDetailQQ::lasttimeClick()
{
    dateAscending = !dateAscending;
    getSelectModel()->sort(dateAscending ? QQModel::TIME_ASCENDING : QQModel::TIME_DESCENDING);
    lastTimeButton->setText(dateAscending ? tr("最后日期 ▲") : tr("最后日期 ▼"));
}

void DBPageDetailQQ::countClick()
{
    countAscending = !countAscending;
    getSelectModel()->sort(countAscending ? QQModel::COUNT_ASCENDING : QQModel::COUNT_DESCENDING);
    countButton->setText(countAscending ? tr("总数 ▲") : tr("总数 ▼"));
}

void DBPageDetailQQ::updateTableImage()
{
    fitRows();
    // Unchanged sizes repaint nothing; the rows read their avatars when painted.
    table->viewport()->update();
}

void DBPageDetailQQ::clearData()
{
    friendModel->clearData();
    groupModel->clearData();
    searchBox->clear();
    // Nothing of the last backup stays on the page once its results are gone.
    headTitle->clearInfo();
    web->setHtml(QString());
}

void DBPageDetailQQ::resize()
{
    const int page = RecordItemDelegate::pageArea();
    const int list = page - 3 * (page / 5);
    const int dateWidth = 2 * list / 5;
    selectAllBox->setFixedWidth(dateWidth - 9);
    lastTimeButton->setFixedWidth(dateWidth);
    countButton->setFixedWidth(list / 5);
    headTitle->resizeWidth(page - 2 * (page / 5));
    fitRows();
}

void DBPageDetailQQ::fitRows()
{
    table->resizeRowsToContents();
    table->resizeColumnsToContents();
}
