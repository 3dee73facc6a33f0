#include "ChatListColumn.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cassert>

#include "ChatListModel.h"
#include "ChatListParts.h"
#include "LoadHelper.h"
#include "OptionItem.h"

namespace {

const int ACCOUNT_BAR_HEIGHT = 80;
const int ACCOUNT_PICTURE_SIZE = 40;
const int ACCOUNT_INDENT = 25;
const int NICKNAME_POINTS = 14;
const int CONTROL_POINTS = 13;
const int SEARCH_HEIGHT = 30;
const int TAB_HEIGHT = 58;
const int LIST_HEADER_HEIGHT = 38;
const int OPTION_BAR_HEIGHT = 36;
const int SELECT_ALL_INSET = 9;
const int GAP = 20;
const char FLAT_BUTTON[] = "QPushButton{background:#FFFFFF;border:0px;}";

QFont controlFont(int points)
{
    return QFont("微软雅黑", points);
}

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

ChatListColumn::ChatListColumn(const Look &look, QAbstractItemDelegate *rows, std::vector<ChatListModel *> lists,
                               QWidget *parent)
    : QWidget(parent), lists(std::move(lists)), emptyPicture(look.emptyPicture), emptyNickname(look.emptyNickname)
{
    assert(!this->lists.empty() && this->lists.size() == look.tabs.size());
    search = new QLineEdit(this);
    search->setFixedHeight(SEARCH_HEIGHT);
    search->setPlaceholderText(look.searchHint);
    search->setStyleSheet("QLineEdit {border:1px solid #E5E5E5;}");
    search->setFont(controlFont(CONTROL_POINTS));
    connect(search, &QLineEdit::textChanged, this, &ChatListColumn::searchChanged);

    view = ChatListParts::makeList(this, rows, this->lists.front());
    connect(view, &QTableView::clicked, this, &ChatListColumn::rowClicked);

    auto *column = new QVBoxLayout(this);
    column->setMargin(0);
    column->setSpacing(0);
    column->addWidget(buildAccountBar(look));
    column->addWidget(search);
    column->addWidget(buildTabBar(look));
    column->addWidget(ChatListParts::dividerLine(this, false));
    column->addWidget(buildListHeader());
    column->addWidget(view);
    column->addWidget(buildOptionBar(look.hideNormalOption));
}

QWidget *ChatListColumn::buildAccountBar(const Look &look)
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(ACCOUNT_BAR_HEIGHT);
    picture = new QLabel(bar);
    picture->setPixmap(QPixmap(look.emptyPicture));
    nickname = new QLabel(look.emptyNickname, bar);
    nickname->setTextFormat(Qt::PlainText);
    switcher = new QPushButton(bar);
    LoadHelper::setButtonImage(switcher, ":/new/image/res/btn-qiehuan-01.png", ":/new/image/res/btn-qiehuan-02.png",
                               ":/new/image/res/btn-qiehuan-03.png");
    switcher->setCursor(Qt::PointingHandCursor);
    connect(switcher, &QPushButton::clicked, this, &ChatListColumn::switchClicked);

    auto *row = new QHBoxLayout(bar);
    row->addSpacing(ACCOUNT_INDENT);
    row->addWidget(picture);
    row->addSpacing(GAP);
    row->addWidget(nickname);
    row->addStretch();
    row->addWidget(switcher, 0, Qt::AlignBottom);
    row->addSpacing(GAP);
    return bar;
}

QWidget *ChatListColumn::buildTabBar(const Look &look)
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(TAB_HEIGHT);
    auto *row = new QHBoxLayout(bar);
    row->setMargin(0);
    row->setSpacing(0);
    for (const Tab &made : look.tabs) {
        const int index = static_cast<int>(tabs.size());
        auto *tab = new OptionItem(bar);
        tab->Init(made.image, made.selectedImage, made.caption);
        tab->changeStatus(index == 0);
        tab->setFixedHeight(TAB_HEIGHT);
        tab->setCursor(Qt::PointingHandCursor);
        connect(tab, &QPushButton::clicked, this, [this, index] { chooseTab(index); });
        row->addWidget(tab);
        tabs.push_back(tab);
    }
    return bar;
}

QWidget *ChatListColumn::buildListHeader()
{
    auto *header = new QWidget(this);
    header->setFixedHeight(LIST_HEADER_HEIGHT);
    selectAll = new QCheckBox(tr("   好友"), header);
    connect(selectAll, &QCheckBox::clicked, this, &ChatListColumn::tickAllRows);
    lasttime = new QPushButton(tr("最后日期 ▼"), header);
    connect(lasttime, &QPushButton::clicked, this, &ChatListColumn::sortByTime);
    count = new QPushButton(tr("总数 ▼"), header);
    connect(count, &QPushButton::clicked, this, &ChatListColumn::sortByCount);

    auto *row = new QHBoxLayout(header);
    row->setMargin(0);
    row->setSpacing(0);
    row->addSpacing(GAP);
    row->addWidget(selectAll);
    for (QPushButton *button : {lasttime, count}) {
        button->setStyleSheet(FLAT_BUTTON);
        row->addWidget(ChatListParts::dividerLine(header, true));
        row->addWidget(button);
    }
    return header;
}

QWidget *ChatListColumn::buildOptionBar(bool hideNormalOption)
{
    auto *bar = new QWidget(this);
    bar->setStyleSheet("background-color: rgb(222,236,248);");
    bar->setFixedHeight(OPTION_BAR_HEIGHT);
    hideEmpty = new QCheckBox(tr("隐藏无聊天记录好友"), bar);
    hideEmpty->setFont(controlFont(CONTROL_POINTS));
    connect(hideEmpty, &QCheckBox::clicked, this, &ChatListColumn::hideEmptyRows);

    auto *row = new QHBoxLayout(bar);
    row->setMargin(0);
    row->setSpacing(0);
    row->addSpacing(GAP);
    if (hideNormalOption) {
        hideNormal = new QCheckBox(tr("隐藏未删除记录"), bar);
        hideNormal->setFont(controlFont(CONTROL_POINTS));
        connect(hideNormal, &QCheckBox::clicked, this, &ChatListColumn::hideNormalRows);
        row->addWidget(hideNormal);
        row->addStretch(1);
        row->addWidget(hideEmpty);
        row->addStretch(2);
    } else {
        row->addStretch();
        row->addWidget(hideEmpty);
        row->addStretch();
    }
    return bar;
}

ChatListModel *ChatListColumn::list(int tab) const
{
    return tab >= 0 && tab < listCount() ? lists[static_cast<size_t>(tab)] : nullptr;
}

OptionItem *ChatListColumn::tab(int index) const
{
    return index >= 0 && index < listCount() ? tabs[static_cast<size_t>(index)] : nullptr;
}

ChatListModel *ChatListColumn::shownList() const
{
    for (size_t index = 0; index < tabs.size(); ++index)
        if (tabs[index]->isSelect())
            return lists[index];
    return nullptr;
}

void ChatListColumn::chooseTab(int tab)
{
    ChatListModel *model = list(tab);
    assert(model);
    selectAll->setChecked(model->isHeadcheckSelect());
    if (hideNormal)
        hideNormal->setChecked(model->isHideNormalSelect());
    hideEmpty->setChecked(model->isNochatSelect());
    for (int other = 0; other < listCount(); ++other)
        tabs[static_cast<size_t>(other)]->changeStatus(other == tab);
    view->setModel(model);
    fitRows();
    emit tabChosen(tab);
}

void ChatListColumn::resetLists()
{
    for (ChatListModel *model : lists)
        model->clearStatus();
    chooseTab(0);
}

void ChatListColumn::showAccount(const QString &name, const QString &picturePath)
{
    nickname->setText(tr("昵称：") + name);
    nickname->setFont(controlFont(NICKNAME_POINTS));
    picture->setPixmap(QPixmap(picturePath));
    picture->setScaledContents(true);
    picture->setFixedSize(ACCOUNT_PICTURE_SIZE, ACCOUNT_PICTURE_SIZE);
}

void ChatListColumn::showNoAccount()
{
    nickname->setText(emptyNickname);
    picture->setPixmap(QPixmap(emptyPicture));
}

void ChatListColumn::clearSearch()
{
    search->clear();
}

void ChatListColumn::fitWidths(int pageArea)
{
    const int listWidth = pageArea - 3 * (pageArea / 5);
    const int timeWidth = (2 * listWidth) / 5;
    selectAll->setFixedWidth(timeWidth - SELECT_ALL_INSET);
    lasttime->setFixedWidth(timeWidth);
    count->setFixedWidth(listWidth / 5);
    fitRows();
}

void ChatListColumn::fitRows()
{
    view->resizeRowsToContents();
    view->resizeColumnsToContents();
}

void ChatListColumn::hideNormalRows(bool on)
{
    ChatListModel *model = shownList();
    model->setHideNormalSelect(on);
    model->filter(hideFlags(on, model->isNochatSelect()), QString());
    fitRows();
}

void ChatListColumn::hideEmptyRows(bool on)
{
    ChatListModel *model = shownList();
    model->filter(hideFlags(model->isHideNormalSelect(), on), QString());
    model->setNochatSelect(on);
    fitRows();
}

void ChatListColumn::tickAllRows(bool on)
{
    ChatListModel *model = shownList();
    model->setHeadcheckStatus(on);
    model->selectAll(on);
}

void ChatListColumn::sortByTime()
{
    timeAscending = !timeAscending;
    shownList()->sort(timeAscending ? SORT_TIME_ASCENDING : SORT_TIME_DESCENDING);
    lasttime->setText(timeAscending ? tr("最后日期 ▲") : tr("最后日期 ▼"));
}

void ChatListColumn::sortByCount()
{
    countAscending = !countAscending;
    shownList()->sort(countAscending ? SORT_COUNT_ASCENDING : SORT_COUNT_DESCENDING);
    count->setText(countAscending ? tr("总数 ▲") : tr("总数 ▼"));
}
