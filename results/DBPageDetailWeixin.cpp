#include "DBPageDetailWeixin.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <iostream>

#include "ChatListParts.h"
#include "ChatPageWriter.h"
#include "DBHolder.h"
#include "HeadImageCache.h"
#include "ResultSource.h"
#include "PreviewPage.h"
#include "RecordItemDelegate.h"
#include "ResultFiles.h"
#include "WchatModel.h"
#include "backup.h"
#include "detail_head_title.h"

namespace {

enum Tab { FRIENDS, CHAT_ROOMS, PUBLIC_ACCOUNTS, TAB_COUNT };

const int HEAD_PANEL_HEIGHT = 80;
const int LEFT_STRETCH = 2;
const int RIGHT_STRETCH = 3;
// The lists of getFriendsInfo are numbered from 1, in the order of the tabs.
const int FIRST_LIST_KIND = 1;

} // namespace

DBPageDetailWeixin::DBPageDetailWeixin(ResultSource &source, QWidget *parent) : QWidget(parent), source(source)
{
    web = new QWebEngineView(this);
    web->load(QUrl());
    web->setPage(new PreviewPage(this));
    writer = new ChatPageWriter(web, this);
    connect(writer, &ChatPageWriter::shown, this, &DBPageDetailWeixin::chatShown);

    head = new detail_head_title(this);
    head->setFixedHeight(HEAD_PANEL_HEIGHT);
    head->setLabelText(tr("签名："));

    for (WchatModel *&model : lists)
        model = new WchatModel(this);
    const ChatListColumn::Look look{":/new/image/res/unknown.png",
                                    tr("昵称："),
                                    tr("搜索：联系人，群，公众号"),
                                    {{":/new/image/res/hyh.png", ":/new/image/res/hy.png", tr("好友")},
                                     {":/new/image/res/qunh.png", ":/new/image/res/qun.png", tr("群")},
                                     {":/new/image/res/gzhh.png", ":/new/image/res/gzh.png", tr("公众账号")}},
                                    true};
    listColumn = new ChatListColumn(look, new WchatItemDelegate(this), {lists[FRIENDS], lists[CHAT_ROOMS],
                                                                        lists[PUBLIC_ACCOUNTS]}, this);
    connect(listColumn, &ChatListColumn::searchChanged, this, &DBPageDetailWeixin::textChanged);
    connect(listColumn, &ChatListColumn::tabChosen, this, &DBPageDetailWeixin::openFirstRow);
    connect(listColumn, &ChatListColumn::rowClicked, this, &DBPageDetailWeixin::tableItemClick);
    connect(listColumn, &ChatListColumn::switchClicked, this, &DBPageDetailWeixin::switchUser);

    auto *right = new QVBoxLayout;
    right->addWidget(head);
    right->addWidget(web);

    auto *page = new QHBoxLayout(this);
    page->setMargin(0);
    page->setSpacing(0);
    page->addWidget(listColumn, LEFT_STRETCH);
    page->addWidget(ChatListParts::dividerLine(this, true));
    page->addLayout(right, RIGHT_STRETCH);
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
    return static_cast<WchatModel *>(listColumn->shownList());
}

PageRecords DBPageDetailWeixin::records() const
{
    PageRecords records;
    if (const auto *shown = static_cast<const WchatModel *>(listColumn->shownList())) {
        records.items = shown->getData();
        records.account = accountKey;
    }
    return records;
}

void DBPageDetailWeixin::updateWXFriendsInfo(std::string key, wchat_account_info &info)
{
    listColumn->clearSearch();
    const QString userName = QString::fromStdString(info.usrName);
    listColumn->showAccount(QString::fromStdString(info.nickName), HeadImageCache::wxAccountImage(userName));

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
    listColumn->hideEmptyBox()->setChecked(true);
    listColumn->fitRows();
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
    if (!backup) {
        writer->blank();
        return;
    }
    writer->show(chatFile(), [backup, key, id = item->id, media = dataFolder.toUtf8().toStdString()](
                                 const std::string &file) {
        backup->wchat_get_friend_record_html(key, id, file, false, media, std::string(), false);
    });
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
    listColumn->clearSearch();
    // Nothing of the account shown stays on the page for the next backup.
    writer->blank();
    head->setVisible(false);
    listColumn->showNoAccount();
}

void DBPageDetailWeixin::resetListStatus()
{
    listColumn->resetLists();
}

void DBPageDetailWeixin::itemFriendClick()
{
    listColumn->chooseTab(FRIENDS);
}

void DBPageDetailWeixin::itemQunClick()
{
    listColumn->chooseTab(CHAT_ROOMS);
}

void DBPageDetailWeixin::itemPublicCountClick()
{
    listColumn->chooseTab(PUBLIC_ACCOUNTS);
}

// A tab was chosen: its first row, or an empty row without the head panel.
void DBPageDetailWeixin::openFirstRow()
{
    const WchatModel *model = getSelectModel();
    const bool hasRows = model->rowCount() > 0;
    head->setVisible(hasRows);
    const WchatDataItem empty;
    openItemWeb(hasRows ? model->getItemData(model->index(0, 0)) : &empty);
}

void DBPageDetailWeixin::switchUser()
{
    emit accountSwitchRequested();
    listColumn->resetLists();
    listColumn->clearSearch();
}

void DBPageDetailWeixin::headCheckClicked(bool checked)
{
    listColumn->tickAllRows(checked);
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
    listColumn->fitRows();
}

void DBPageDetailWeixin::hideNodelRecord(bool checked)
{
    listColumn->hideNormalRows(checked);
}

void DBPageDetailWeixin::hideEmptyRecord(bool checked)
{
    listColumn->hideEmptyRows(checked);
}

void DBPageDetailWeixin::lasttimeClick()
{
    listColumn->sortByTime();
}

void DBPageDetailWeixin::countClick()
{
    listColumn->sortByCount();
}

void DBPageDetailWeixin::updateTableImage()
{
    listColumn->fitRows();
}

void DBPageDetailWeixin::resize()
{
    const int area = RecordItemDelegate::pageArea();
    listColumn->fitWidths(area);
    head->resizeWidth(area - 2 * (area / 5));
}

void DBPageDetailWeixin::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QColor(255, 255, 255));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}
