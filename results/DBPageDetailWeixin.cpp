#include "DBPageDetailWeixin.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <iostream>

#include "DBHolder.h"
#include "HeadImageCache.h"
#include "LoadHelper.h"
#include "OptionItem.h"
#include "ResultSource.h"
#include "ChatListParts.h"
#include "PreviewPage.h"
#include "RecordItemDelegate.h"
#include "ResultFiles.h"
#include "WchatModel.h"
#include "backup.h"
#include "detail_head_title.h"

namespace {

enum Tab { FRIENDS, CHAT_ROOMS, PUBLIC_ACCOUNTS, TAB_COUNT };

const int ACCOUNT_BAR_HEIGHT = 80;
const int ACCOUNT_HEAD_SIZE = 40;
const int NICKNAME_POINTS = 14;
const int CONTROL_POINTS = 13;
const int SEARCH_HEIGHT = 30;
const int TAB_HEIGHT = 58;
const int OPTION_BAR_HEIGHT = 36;
const int LIST_HEADER_HEIGHT = 38;
const int HEAD_PANEL_HEIGHT = 80;
const int SELECT_ALL_INSET = 9;
const int ACCOUNT_INDENT = 25;
const int GAP = 20;
// The lists of getFriendsInfo are numbered from 1, in the order of the tabs.
const int FIRST_LIST_KIND = 1;
const char *const UNKNOWN_HEAD = ":/new/image/res/unknown.png";

// The sort buttons' toggles belong to the buttons, not to a list or an
// account: every page and list shares them.
bool timeSortUp = false;
bool countSortUp = false;

// The filter of the two hide options of a list.
int hideFlags(bool hideNormal, bool hideEmpty)
{
    if (hideNormal && hideEmpty)
        return FILTER_KEEP_CHATTED | FILTER_KEEP_DELETED;
    if (hideNormal)
        return FILTER_KEEP_DELETED;
    if (hideEmpty)
        return FILTER_KEEP_CHATTED;
    return FILTER_SHOW_ALL;
}

} // namespace

DBPageDetailWeixin::DBPageDetailWeixin(ResultSource &source, QWidget *parent) : QWidget(parent), source(source)
{
    search = new QLineEdit(this);
    search->setFixedHeight(SEARCH_HEIGHT);
    search->setPlaceholderText(tr("搜索：联系人，群，公众号"));
    search->setStyleSheet("QLineEdit {border:1px solid #E5E5E5;}");
    search->setFont(QFont("微软雅黑", CONTROL_POINTS));
    connect(search, &QLineEdit::textChanged, this, &DBPageDetailWeixin::textChanged);

    web = new QWebEngineView(this);
    web->load(QUrl());
    web->setPage(new PreviewPage(this));

    head = new detail_head_title(this);
    head->setFixedHeight(HEAD_PANEL_HEIGHT);
    head->setLabelText(tr("签名："));

    for (WchatModel *&model : lists)
        model = new WchatModel(this);

    table = ChatListParts::makeList(this, new WchatItemDelegate(this), lists[FRIENDS]);
    connect(table, &QTableView::clicked, this, &DBPageDetailWeixin::tableItemClick);

    auto *left = new QVBoxLayout;
    left->setMargin(0);
    left->setSpacing(0);
    left->addWidget(buildAccountBar());
    left->addWidget(search);
    left->addWidget(buildTabBar());
    left->addWidget(ChatListParts::dividerLine(this, false));
    left->addWidget(buildListHeader());
    left->addWidget(table);
    left->addWidget(buildOptionBar());

    auto *right = new QVBoxLayout;
    right->addWidget(head);
    right->addWidget(web);

    auto *page = new QHBoxLayout(this);
    page->setMargin(0);
    page->setSpacing(0);
    page->addLayout(left, 2);
    page->addWidget(ChatListParts::dividerLine(this, true));
    page->addLayout(right, 3);
}

QWidget *DBPageDetailWeixin::buildAccountBar()
{
    headLabel = new QLabel(this);
    headLabel->setPixmap(QPixmap(UNKNOWN_HEAD));
    nickname = new QLabel(tr("昵称："), this);
    nickname->setTextFormat(Qt::PlainText);
    auto *switchButton = new QPushButton(this);
    LoadHelper::setButtonImage(switchButton, ":/new/image/res/btn-qiehuan-01.png",
                               ":/new/image/res/btn-qiehuan-02.png", ":/new/image/res/btn-qiehuan-03.png");
    switchButton->setCursor(Qt::PointingHandCursor);
    connect(switchButton, &QPushButton::clicked, this, &DBPageDetailWeixin::switchUser);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(ACCOUNT_BAR_HEIGHT);
    auto *row = new QHBoxLayout(bar);
    row->addSpacing(ACCOUNT_INDENT);
    row->addWidget(headLabel);
    row->addSpacing(GAP);
    row->addWidget(nickname);
    row->addStretch();
    row->addWidget(switchButton, 0, Qt::AlignBottom);
    row->addSpacing(GAP);
    return bar;
}

QWidget *DBPageDetailWeixin::buildTabBar()
{
    const char *const images[TAB_COUNT][3] = {{":/new/image/res/hyh.png", ":/new/image/res/hy.png", "好友"},
                                              {":/new/image/res/qunh.png", ":/new/image/res/qun.png", "群"},
                                              {":/new/image/res/gzhh.png", ":/new/image/res/gzh.png", "公众账号"}};
    void (DBPageDetailWeixin::*const clicks[TAB_COUNT])() = {
        &DBPageDetailWeixin::itemFriendClick, &DBPageDetailWeixin::itemQunClick,
        &DBPageDetailWeixin::itemPublicCountClick};
    auto *bar = new QWidget(this);
    bar->setFixedHeight(TAB_HEIGHT);
    auto *row = new QHBoxLayout(bar);
    row->setMargin(0);
    row->setSpacing(0);
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        tabs[tab] = new OptionItem(bar);
        tabs[tab]->Init(images[tab][0], images[tab][1], tr(images[tab][2]));
        tabs[tab]->changeStatus(tab == FRIENDS);
        tabs[tab]->setFixedHeight(TAB_HEIGHT);
        tabs[tab]->setCursor(Qt::PointingHandCursor);
        connect(tabs[tab], &QPushButton::clicked, this, clicks[tab]);
        row->addWidget(tabs[tab]);
    }
    return bar;
}

QWidget *DBPageDetailWeixin::buildListHeader()
{
    const char *const flatButton = "QPushButton{background:#FFFFFF;border:0px;}";
    selectAll = new QCheckBox(tr("   好友"), this);
    connect(selectAll, &QCheckBox::clicked, this, &DBPageDetailWeixin::headCheckClicked);
    lasttime = new QPushButton(tr("最后日期 ▼"), this);
    lasttime->setStyleSheet(flatButton);
    connect(lasttime, &QPushButton::clicked, this, &DBPageDetailWeixin::lasttimeClick);
    count = new QPushButton(tr("总数 ▼"), this);
    count->setStyleSheet(flatButton);
    connect(count, &QPushButton::clicked, this, &DBPageDetailWeixin::countClick);

    listHeader = new QWidget(this);
    listHeader->setFixedHeight(LIST_HEADER_HEIGHT);
    auto *row = new QHBoxLayout(listHeader);
    row->setMargin(0);
    row->setSpacing(0);
    row->addSpacing(GAP);
    row->addWidget(selectAll);
    row->addWidget(ChatListParts::dividerLine(listHeader, true));
    row->addWidget(lasttime);
    row->addWidget(ChatListParts::dividerLine(listHeader, true));
    row->addWidget(count);
    return listHeader;
}

QWidget *DBPageDetailWeixin::buildOptionBar()
{
    const QFont font("微软雅黑", CONTROL_POINTS);
    hideNormal = new QCheckBox(tr("隐藏未删除记录"), this);
    hideNormal->setFont(font);
    connect(hideNormal, &QCheckBox::clicked, this, &DBPageDetailWeixin::hideNodelRecord);
    hideEmpty = new QCheckBox(tr("隐藏无聊天记录好友"), this);
    hideEmpty->setFont(font);
    connect(hideEmpty, &QCheckBox::clicked, this, &DBPageDetailWeixin::hideEmptyRecord);

    auto *bar = new QWidget(this);
    bar->setStyleSheet("background-color: rgb(222,236,248);");
    bar->setFixedHeight(OPTION_BAR_HEIGHT);
    auto *row = new QHBoxLayout(bar);
    row->setMargin(0);
    row->setSpacing(0);
    row->addSpacing(GAP);
    row->addWidget(hideNormal);
    row->addStretch(1);
    row->addWidget(hideEmpty);
    row->addStretch(2);
    return bar;
}

QString DBPageDetailWeixin::chatFile() const
{
    return source.dataFolder() + "/web.html";
}

WchatModel *DBPageDetailWeixin::list(int tab) const
{
    return tab >= 0 && tab < TAB_COUNT ? lists[tab] : nullptr;
}

WchatModel *DBPageDetailWeixin::getSelectModel()
{
    return lists[selected];
}

void DBPageDetailWeixin::updateWXFriendsInfo(std::string key, wchat_account_info &info)
{
    search->setText(QString());
    nickname->setText(tr("昵称：") + QString::fromStdString(info.nickName));
    nickname->setFont(QFont("微软雅黑", NICKNAME_POINTS));
    const QString userName = QString::fromStdString(info.usrName);
    headLabel->setPixmap(QPixmap(HeadImageCache::wxAccountImage(userName)));
    headLabel->setScaledContents(true);
    headLabel->setFixedSize(ACCOUNT_HEAD_SIZE, ACCOUNT_HEAD_SIZE);

    const std::string backupKey = source.backupKey().toUtf8().toStdString();
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        std::vector<WchatDataItem> rows;
        source.getFriendsInfo(backupKey, key, rows, FIRST_LIST_KIND + tab);
        for (WchatDataItem &row : rows)
            row.headImgPath = HeadImageCache::wxContactImage(userName, row.id);
        lists[tab]->initData(rows);
        lists[tab]->setNochatSelect(true);
        lists[tab]->filter(FILTER_KEEP_CHATTED, QString());
    }
    hideEmpty->setChecked(true);
    fitRows();
    head->setVisible(true);
    const WchatModel *friends = lists[FRIENDS];
    const WchatDataItem empty;
    openItemWeb(friends->rowCount() > 0 ? friends->getItemData(friends->index(0, 0)) : &empty);
}

void DBPageDetailWeixin::openItemWeb(const WchatDataItem *item)
{
    const std::map<std::string, wchat_account_info> &accounts = source.store().weixinAccounts;
    const std::string key = accountKey.toUtf8().toStdString();
    const auto found = accounts.find(key);
    head->updateWXInfo(found != accounts.end() ? found->second : wchat_account_info(), item);

    const QString dataFolder = source.dataFolder();
    // A console line on standard output, not the debug log, like the shell's
    // device lines.
    std::cout << "targetpath = " << dataFolder.toStdString() << std::endl;
    QDir().mkpath(dataFolder);
    // The head panel already names the new contact: without a page of its
    // own the view goes blank rather than keep the previous chat.
    const auto backup = source.currentBackup();
    const QString path = chatFile();
    if (!backup || !emptyPageFile(path)) {
        web->setHtml(QString());
        return;
    }
    backup->wchat_get_friend_record_html(key, item->id, path.toUtf8().toStdString(), false,
                                         dataFolder.toUtf8().toStdString(), std::string(), false);
    web->load(QUrl::fromLocalFile(path));
}

void DBPageDetailWeixin::tableItemClick(const QModelIndex &index)
{
    const WchatDataItem *item = getSelectModel()->getItemData(index);
    if (!item)
        return;
    head->setVisible(true);
    openItemWeb(item);
}

void DBPageDetailWeixin::clearData()
{
    for (WchatModel *model : lists)
        model->clearData();
    search->setText(QString());
    // Nothing of the account shown stays on the page for the next backup.
    web->setHtml(QString());
    head->setVisible(false);
    nickname->setText(tr("昵称："));
    headLabel->setPixmap(QPixmap(UNKNOWN_HEAD));
}

void DBPageDetailWeixin::resetListStatus()
{
    for (WchatModel *model : lists)
        model->clearStatus();
    itemFriendClick();
}

void DBPageDetailWeixin::itemFriendClick()
{
    chooseTab(FRIENDS);
}

void DBPageDetailWeixin::itemQunClick()
{
    chooseTab(CHAT_ROOMS);
}

void DBPageDetailWeixin::itemPublicCountClick()
{
    chooseTab(PUBLIC_ACCOUNTS);
}

void DBPageDetailWeixin::chooseTab(int tab)
{
    WchatModel *model = lists[tab];
    selectAll->setChecked(model->isHeadcheckSelect());
    hideNormal->setChecked(model->isHideNormalSelect());
    hideEmpty->setChecked(model->isNochatSelect());
    selected = tab;
    for (int other = 0; other < TAB_COUNT; ++other)
        tabs[other]->changeStatus(other == tab);
    table->setModel(model);
    fitRows();
    const bool hasRows = model->rowCount() > 0;
    head->setVisible(hasRows);
    const WchatDataItem empty;
    openItemWeb(hasRows ? model->getItemData(model->index(0, 0)) : &empty);
}

void DBPageDetailWeixin::switchUser()
{
    emit accountSwitchRequested();
    for (WchatModel *model : lists)
        model->clearStatus();
    itemFriendClick();
    search->setText(QString());
}

void DBPageDetailWeixin::headCheckClicked(bool checked)
{
    getSelectModel()->setHeadcheckStatus(checked);
    getSelectModel()->selectAll(checked);
}

// A search looks at every row of the three lists, whatever the hide options
// say; clearing it shows the rows the hide-empty option of the friends list
// leaves.
void DBPageDetailWeixin::textChanged(const QString &text)
{
    for (WchatModel *model : lists) {
        if (!text.isEmpty())
            model->filter(FILTER_SEARCH, text);
        else if (lists[FRIENDS]->isNochatSelect())
            model->filter(FILTER_KEEP_CHATTED, QString());
        else
            model->filter(FILTER_SEARCH, QString());
    }
    fitRows();
}

void DBPageDetailWeixin::hideNodelRecord(bool checked)
{
    WchatModel *model = getSelectModel();
    model->setHideNormalSelect(checked);
    model->filter(hideFlags(checked, model->isNochatSelect()), QString());
    fitRows();
}

void DBPageDetailWeixin::hideEmptyRecord(bool checked)
{
    WchatModel *model = getSelectModel();
    model->filter(hideFlags(model->isHideNormalSelect(), checked), QString());
    model->setNochatSelect(checked);
    fitRows();
}

void DBPageDetailWeixin::lasttimeClick()
{
    timeSortUp = !timeSortUp;
    getSelectModel()->sort(timeSortUp ? SORT_TIME_ASCENDING : SORT_TIME_DESCENDING);
    lasttime->setText(timeSortUp ? tr("最后日期 ▲") : tr("最后日期 ▼"));
}

void DBPageDetailWeixin::countClick()
{
    countSortUp = !countSortUp;
    getSelectModel()->sort(countSortUp ? SORT_COUNT_ASCENDING : SORT_COUNT_DESCENDING);
    count->setText(countSortUp ? tr("总数 ▲") : tr("总数 ▼"));
}

void DBPageDetailWeixin::updateTableImage()
{
    fitRows();
}

void DBPageDetailWeixin::fitRows()
{
    table->resizeRowsToContents();
    table->resizeColumnsToContents();
}

void DBPageDetailWeixin::resize()
{
    const int a = RecordItemDelegate::pageArea();
    const int b = a - 3 * (a / 5);
    const int c = (2 * b) / 5;
    selectAll->setFixedWidth(c - SELECT_ALL_INSET);
    lasttime->setFixedWidth(c);
    count->setFixedWidth(b / 5);
    head->resizeWidth(a - 2 * (a / 5));
    fitRows();
}

void DBPageDetailWeixin::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QColor(255, 255, 255));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}
