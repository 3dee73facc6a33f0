#include <QScrollBar>
#include <QTableView>

#include "DBPageBWLFujian.h"
#include "DBPageLocalimg.h"
#include "PictureFilePage.h"
#include "ResultSource.h"

namespace {

const int CHECK_BOX_POINTS = 13;

} // namespace

DBPageLocalimg::DBPageLocalimg(ResultSource &source, QWidget *parent) : ModelGridPage(parent), source(source)
{
    whenReady(source, ResultCategory::LOCAL_IMAGES, this);
    layOutOverPagingRow(buildGrid(CHECK_BOX_POINTS));
}

void DBPageLocalimg::updateUI()
{
    const std::vector<QByteArray> &images = source.store().localImages;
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
    return static_cast<int>(source.store().localImages.size());
}

PictureFilePage::PictureFilePage(ResultSource &source, QWidget *parent, ResultCategory category, Pictures pictures,
                                 int checkBoxPoints)
    : ModelGridPage(parent), source(source), pictures(pictures)
{
    whenReady(source, category, this);
    layOutOverPagingRow(buildGrid(checkBoxPoints));
}

void PictureFilePage::updateUI()
{
    std::vector<WchatAttachDataItem> tiles;
    for (const auto &picture : source.store().*pictures) {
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
    return static_cast<int>((source.store().*pictures).size());
}

DBPageBWLFujian::DBPageBWLFujian(ResultSource &source, QWidget *parent) : ModelGridPage(parent), source(source)
{
    whenReady(source, ResultCategory::NOTES_ATTACH, this);
    layOutOverPagingRow(buildGrid(CHECK_BOX_POINTS));
    tableView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void DBPageBWLFujian::updateUI()
{
    model->initData(source.store().notesAttachItems);
    showNewItems();
}

int DBPageBWLFujian::itemCount() const
{
    return static_cast<int>(source.store().notesAttachItems.size());
}
