#include "DBPageConnect.h"

#include <QScrollBar>
#include <QTableView>

#include "DBHolder.h"
#include "ResultSource.h"
#include "app_contact.h"
#include "ui_contact_view.h"

namespace {

const int NAME_LEFT = 54;
const int NAME_RIGHT = 333;
const int NAME_ELIDE_WIDTH = 280;

} // namespace

ConnectDataItem connectRowOf(const address_detail &contact)
{
    ConnectDataItem row;
    row.name = QString::fromStdString(commom::details::contact_name(contact, commom::details::name_order::last_first));
    if (!contact.display_name.empty())
        row.name += QObject::tr("（") + QString::fromStdString(contact.display_name) + QObject::tr("）");
    row.phones = contact.phones;
    row.email = contact.email;
    row.status = contact.status;
    return row;
}

bool ContactRules::contains(const ConnectDataItem &item, const QString &text)
{
    if (item.name.contains(text, Qt::CaseSensitive))
        return true;
    for (const std::string &phone : item.phones) {
        if (QString::fromStdString(phone).contains(text, Qt::CaseSensitive))
            return true;
    }
    return false;
}

RecordItemDelegate::RowLayout ConnectItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const ConnectDataItem item = index.data(Qt::DisplayRole).value<ConnectDataItem>();
    return RowLayout{{column(row, NAME_LEFT, NAME_RIGHT, item.name, true, NAME_ELIDE_WIDTH)}, {}};
}

// A contact row is as wide as the detail side of the page; the list never
// scrolls sideways, so the name's box is what shows.
QSize ConnectItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const int area = pageArea();
    return QSize(area - 2 * (area / 5), ROW_HEIGHT);
}

contact_view::contact_view(QWidget *parent) : QWidget(parent), ui(new Ui_contact_view)
{
    ui->setupUi(this);
}

contact_view::~contact_view() = default;

void contact_view::updateItem(const ConnectDataItem *item)
{
    ui->nameLabel->setText(item->name);
    ui->phoneLabel->setText(item->phones.empty() ? QString() : QString::fromStdString(item->phones.front()));
    ui->mailLabel->setText(QString::fromStdString(item->email));
}

DBPageConnect::DBPageConnect(ResultSource &source, QWidget *parent)
    : FilterListPage(parent), model(new ConnectModel(this)), panel(new contact_view(this)), source(source)
{
    whenReady(source, ResultCategory::CONTACTS, this);
    initFiltered(model, new ConnectItemDelegate(this), panel);
    tableView()->horizontalScrollBar()->setEnabled(false);
}

void DBPageConnect::updateUI()
{
    std::vector<ConnectDataItem> rows;
    for (const address_detail &contact : source.store().contactDetails)
        rows.push_back(connectRowOf(contact));
    model->initData(rows);
    showAllRows();
    if (const ConnectDataItem *first = model->itemAt(model->index(0, 0)))
        panel->updateItem(first);
}

void DBPageConnect::showRecord(const QModelIndex &index)
{
    if (const ConnectDataItem *item = model->itemAt(index))
        panel->updateItem(item);
}
