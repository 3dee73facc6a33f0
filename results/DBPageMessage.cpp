#include "DBPageMessage.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include "ChatPageWriter.h"
#include "DBHolder.h"
#include "ResultSource.h"
#include "backup.h"
#include "ui_message_title.h"

namespace {

const int TITLE_HEIGHT = 47;
const int TITLE_FONT_SIZE = 13;
const int NAME_LEFT = 44;
const int NAME_RIGHT = 158;
const int NAME_ELIDE_WIDTH = 125;
const int DATE_INDENT = 20;

} // namespace

RecordItemDelegate::RowLayout TextmsgItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const TextmsgDataItem item = index.data(Qt::DisplayRole).value<TextmsgDataItem>();
    const int w = row.width(), u = 2 * w / 5, v = 4 * w / 5;
    return RowLayout{{column(row, NAME_LEFT, NAME_RIGHT, item.name, true, NAME_ELIDE_WIDTH),
                      column(row, u + DATE_INDENT, 2 * u - 1, item.lastDate, false),
                      column(row, v, v + w / 5 - 1, item.countText, false)},
                     {row.left() + u + DATE_INDENT, row.left() + v}};
}

message_title::message_title(QWidget *parent) : QWidget(parent), ui(new Ui_message_title)
{
    ui->setupUi(this);
    ui->titleLabel->setFont(QFont("微软雅黑", TITLE_FONT_SIZE));
}

message_title::~message_title() = default;

void message_title::resizeWidth(int width)
{
    setFixedWidth(width);
}

void message_title::updateTitle(const TextmsgDataItem *item)
{
    ui->titleLabel->setText(item->name);
}

void message_title::clearTitle()
{
    ui->titleLabel->clear();
}

DBPageMessage::DBPageMessage(ResultSource &source, QWidget *parent)
    : FilterListPage(parent), model(new TextmsgModel(this)), title(new message_title(this)),
      web(new QWebEngineView(this)), source(source), writer(new ChatPageWriter(web, this))
{
    whenReady(source, ResultCategory::MESSAGE, this);
    connect(writer, &ChatPageWriter::shown, this, &DBPageMessage::chatShown);
    title->setFixedHeight(TITLE_HEIGHT);
    web->load(QUrl());
    auto *detail = new QWidget(this);
    auto *detailColumn = new QVBoxLayout(detail);
    detailColumn->setMargin(0);
    detailColumn->addWidget(title);
    detailColumn->addWidget(web);
    initFiltered(model, new TextmsgItemDelegate(this), detail);
}

QString DBPageMessage::conversationFile() const
{
    return source.dataFolder() + "/sms.html";
}

void DBPageMessage::updateUI()
{
    model->initData(source.store().messageItems);
    showAllRows();
    if (model->rowCount() > 0)
        tableItemClick(model->index(0, 0));
}

void DBPageMessage::clearData()
{
    FilterListPage::clearData();
    // The next backup's results would show the conversation under their own
    // title until their first one is loaded.
    title->clearTitle();
    writer->blank();
}

void DBPageMessage::resize()
{
    const int area = RecordItemDelegate::pageArea();
    title->resizeWidth(area - 2 * (area / 5));
    FilterListPage::resize();
}

void DBPageMessage::tableItemClick(const QModelIndex &index)
{
    const TextmsgDataItem *item = model->itemAt(index);
    const auto backup = source.currentBackup();
    if (!item || !backup)
        return;
    title->updateTitle(item);
    writer->show(conversationFile(), [backup, handle = item->handleId](const std::string &file) {
        backup->message_get_record_html(handle, file, false);
    });
}
