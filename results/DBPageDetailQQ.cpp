#include "DBPageDetailQQ.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QTableView>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <map>

#include "ChatListParts.h"
#include "ChatPageWriter.h"
#include "DBHolder.h"
#include "HeadImageCache.h"
#include "OptionItem.h"
#include "ResultSource.h"
#include "RecordItemDelegate.h"
#include "ResultFiles.h"
#include "detail_head_title.h"

namespace {

enum Tab { FRIENDS, GROUPS };

const int HEAD_PANEL_HEIGHT = 80;
const int LEFT_STRETCH = 2;
const int RIGHT_STRETCH = 3;
// The lists of ResultSource::getQQFriendsInfo.
const int LIST_FRIENDS = ResultSource::FRIENDS;
const int LIST_GROUPS = ResultSource::QQ_GROUPS;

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
    writer = new ChatPageWriter(web, this);
    auto *right = new QVBoxLayout;
    right->addWidget(headTitle);
    right->addWidget(web);

    auto *page = new QHBoxLayout(this);
    page->setMargin(0);
    page->setSpacing(0);
    page->addWidget(listColumn, LEFT_STRETCH);
    page->addWidget(ChatListParts::dividerLine(this, true));
    page->addLayout(right, RIGHT_STRETCH);

    connect(writer, &ChatPageWriter::shown, this, &DBPageDetailQQ::chatShown);
    connect(listColumn, &ChatListColumn::searchChanged, this, &DBPageDetailQQ::textChanged);
    connect(listColumn, &ChatListColumn::tabChosen, this, &DBPageDetailQQ::openFirstRow);
    connect(listColumn, &ChatListColumn::switchClicked, this, &DBPageDetailQQ::switchUser);
    connect(listColumn, &ChatListColumn::rowClicked, this, &DBPageDetailQQ::tableItemClick);
}

void DBPageDetailQQ::InitQQFriendsList()
{
    friendModel = new QQModel(this);
    groupModel = new QQModel(this);
    // One painter for the program's lifetime, as the rows may outlive a page.
    static QQItemDeletegate *const rows = new QQItemDeletegate;
    const ChatListColumn::Look look{":/new/image/res/disconnect.png",
                                    QString(),
                                    tr("搜索：好友，群"),
                                    {{":/new/image/res/hyh.png", ":/new/image/res/hy.png", tr("好友")},
                                     {":/new/image/res/qunh.png", ":/new/image/res/qun.png", tr("群")}},
                                    false};
    listColumn = new ChatListColumn(look, rows, {friendModel, groupModel}, this);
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
    listColumn->clearSearch();
    const QString uin = QString::fromStdString(account.uin);
    listColumn->showAccount(QString::fromStdString(account.nickname), HeadImageCache::qqAccountImage(uin));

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
    listColumn->hideEmptyBox()->setChecked(true);
    listColumn->fitRows();
    openFirstOf(friendModel);
}

void DBPageDetailQQ::openFirstRow()
{
    openFirstOf(getSelectModel());
}

void DBPageDetailQQ::openFirstOf(const QQModel *model)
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
    const bool group = listColumn->tab(GROUPS)->isSelect();
    headTitle->updateInfo(account, row, !group);
    writer->show(path, [backup, group, key = currentAccount.toUtf8().toStdString(), uin = row->uin](
                           const std::string &file) {
        if (group)
            backup->mqq_get_group_record_html(key, uin, file, false);
        else
            backup->mqq_get_friend_record_html(key, uin, file, false);
    });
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

void DBPageDetailQQ::itemFriendClick()
{
    listColumn->chooseTab(FRIENDS);
}

void DBPageDetailQQ::itemQunClick()
{
    listColumn->chooseTab(GROUPS);
}

void DBPageDetailQQ::resetListStatus()
{
    listColumn->resetLists();
}

void DBPageDetailQQ::switchUser()
{
    emit accountSwitchRequested();
    resetListStatus();
    listColumn->clearSearch();
}

QQModel *DBPageDetailQQ::getSelectModel() const
{
    return static_cast<QQModel *>(listColumn->shownList());
}

QQModel *DBPageDetailQQ::list(int tab) const
{
    return static_cast<QQModel *>(listColumn->list(tab));
}

PageRecords DBPageDetailQQ::records() const
{
    PageRecords records;
    if (const QQModel *shown = getSelectModel()) {
        records.items = shown->getData();
        records.account = currentAccount;
        records.groups = shown == groupModel;
    }
    return records;
}

void DBPageDetailQQ::textChanged(const QString &text)
{
    friendModel->filter(FILTER_SEARCH, text);
    groupModel->filter(FILTER_SEARCH, text);
}

void DBPageDetailQQ::hideEmptyRecord(bool bCheck)
{
    listColumn->hideEmptyRows(bCheck);
}

void DBPageDetailQQ::headCheckClicked(bool checked)
{
    listColumn->tickAllRows(checked);
}

void DBPageDetailQQ::lasttimeClick()
{
    listColumn->sortByTime();
}

void DBPageDetailQQ::countClick()
{
    listColumn->sortByCount();
}

void DBPageDetailQQ::updateTableImage()
{
    listColumn->fitRows();
    // Unchanged sizes repaint nothing; the rows read their avatars when painted.
    listColumn->table()->viewport()->update();
}

void DBPageDetailQQ::clearData()
{
    friendModel->clearData();
    groupModel->clearData();
    listColumn->clearSearch();
    // Nothing of the last backup stays on the page once its results are gone.
    headTitle->clearInfo();
    writer->blank();
}

void DBPageDetailQQ::resize()
{
    const int page = RecordItemDelegate::pageArea();
    listColumn->fitWidths(page);
    headTitle->resizeWidth(page - 2 * (page / 5));
}
