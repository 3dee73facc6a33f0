#include "FilterListPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

namespace {

const int SEARCH_HEIGHT = 30;
const int CONTROL_FONT_SIZE = 13;

} // namespace

FilterListPage::FilterListPage(QWidget *parent) : RecordListPage(parent) {}

void FilterListPage::initFiltered(FilterModelBase *model, QAbstractItemDelegate *delegate, QWidget *panel)
{
    rows = model;
    const QFont controlFont("微软雅黑", CONTROL_FONT_SIZE);
    search = new QLineEdit(this);
    search->setFixedHeight(SEARCH_HEIGHT);
    search->setPlaceholderText(tr("搜索：姓名，号码"));
    search->setStyleSheet("QLineEdit {border:1px solid #E5E5E5;}");
    search->setFont(controlFont);
    hide = new QCheckBox(tr("隐藏未删除记录"), this);
    hide->setFont(controlFont);
    Init(model, delegate, panel, Filters{search, hide});
    connect(search, &QLineEdit::textChanged, this, &FilterListPage::textChanged);
    connect(hide, &QCheckBox::clicked, this, &FilterListPage::hiderecordClick);
}

void FilterListPage::clearData()
{
    RecordListPage::clearData();
    search->clear();
}

void FilterListPage::resize()
{
    RecordListPage::resize(RecordItemDelegate::pageArea());
}

void FilterListPage::textChanged(const QString &str)
{
    refilter(FILTER_SEARCH, str);
}

void FilterListPage::hiderecordClick(bool checked)
{
    refilter(checked ? FILTER_KEEP_MARKED : FILTER_SHOW_ALL, QString());
}

void FilterListPage::refilter(int flags, const QString &text)
{
    rows->filter(flags, text);
    fitRows();
}

void FilterListPage::showAllRows()
{
    refilter(FILTER_SHOW_ALL, QString());
    tableView()->selectRow(0);
    tableView()->setFocus(Qt::OtherFocusReason);
}
