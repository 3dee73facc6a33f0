#include <QScrollBar>
#include <QTableView>

#include "DBPageBWLFujian.h"
#include "DBPageLocalimg.h"
#include "GlobalManager.h"
#include "PictureFilePage.h"

namespace {

const int CHECK_BOX_POINTS = 13;

DBHolder &store()
{
    return *GlobalManager::Instance()->getDBHolder();
}

} // namespace

DBPageLocalimg::DBPageLocalimg(QWidget *parent) : ModelGridPage(parent)
{
    layOutOverPagingRow(buildGrid(CHECK_BOX_POINTS));
}

void DBPageLocalimg::updateUI()
{
    const std::vector<QByteArray> &images = store().localImages;
    std::vector<WchatAttachDataItem> tiles(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        tiles[i].caption = QString::number(i + 1);
        tiles[i].imageBytes = images[i];
    }
    model->initData(tiles);
    showNewItems();
}

int DBPageLocalimg::itemCount() const
{
    return static_cast<int>(store().localImages.size());
}

PictureFilePage::PictureFilePage(QWidget *parent, Pictures pictures, int checkBoxPoints)
    : ModelGridPage(parent), pictures(pictures)
{
    layOutOverPagingRow(buildGrid(checkBoxPoints));
}

void PictureFilePage::updateUI()
{
    std::vector<WchatAttachDataItem> tiles;
    for (const auto &picture : store().*pictures) {
        WchatAttachDataItem tile;
        tile.caption = QString::number(tiles.size() + 1);
        tile.filePath = QString::fromStdString(picture.second);
        tiles.push_back(tile);
    }
    model->initData(tiles);
    showNewItems();
}

int PictureFilePage::itemCount() const
{
    return static_cast<int>((store().*pictures).size());
}

DBPageBWLFujian::DBPageBWLFujian(QWidget *parent) : ModelGridPage(parent)
{
    layOutOverPagingRow(buildGrid(CHECK_BOX_POINTS));
    tableView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void DBPageBWLFujian::updateUI()
{
    model->initData(store().notesAttachItems);
    showNewItems();
}

int DBPageBWLFujian::itemCount() const
{
    return static_cast<int>(store().notesAttachItems.size());
}
