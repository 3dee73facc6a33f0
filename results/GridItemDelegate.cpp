#include "GridItemDelegate.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "GridModels.h"
#include "TilePictures.h"

namespace {

const char *const CARD = ":/new/image/res/bg-fj-01.png";
const char *const CARD_FOCUSED = ":/new/image/res/bg-fj-03.png";
const char *const AUDIO_ICON = ":/new/image/res/ico-yinpin.png";
const char *const VIDEO_ICON = ":/new/image/res/ico-shipin.png";
const char *const PICTURE_ICON = ":/new/image/res/ico-tupian.png";

const QColor CAPTION_COLOUR(102, 102, 102);
const int CARD_LEFT = 20;
const int CARD_TOP = 10;
const int CARD_SIZE = 128;
const int PICTURE_LEFT = 39;
const int PICTURE_TOP = 30;
const int ATTACH_FONT_PIXELS = 17;
const int NOTES_FONT_PIXELS = 14;
const int CAPTION_ELIDE_WIDTH = 65;

QFont captionFontOf(int pixels)
{
    QFont font("微软雅黑");
    font.setPixelSize(pixels);
    return font;
}

} // namespace

GridItemDelegate::GridItemDelegate(QObject *parent)
    : QItemDelegate(parent), card(CARD), focusedCard(CARD_FOCUSED),
      pictures(new TilePictures(QSize(PICTURE_SIZE, PICTURE_SIZE), this))
{
    connect(pictures, &TilePictures::ready, this, &GridItemDelegate::pictureReady);
}

void GridItemDelegate::dropPictures()
{
    pictures->dropAll();
}

void GridItemDelegate::skipWaitingPictures()
{
    pictures->skipQueued();
}

bool GridItemDelegate::decodingPictures() const
{
    return pictures->decoding();
}

QRect GridItemDelegate::cardRect(const QRect &cell)
{
    return QRect(cell.left() + CARD_LEFT, cell.top() + CARD_TOP, CARD_SIZE, CARD_SIZE);
}

QRect GridItemDelegate::pictureRect(const QRect &cell)
{
    return QRect(cell.left() + PICTURE_LEFT, cell.top() + PICTURE_TOP, PICTURE_SIZE, PICTURE_SIZE);
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect &cell = option.rect;
    painter->setPen(Qt::white);
    painter->setBrush(Qt::white);
    painter->drawRect(cell);
    painter->setFont(captionFont());
    painter->setPen(CAPTION_COLOUR);

    const Tile tile = tileAt(index);
    if (tile.caption.isEmpty())
        return;
    painter->drawPixmap(cardRect(cell).topLeft(), option.state & QStyle::State_HasFocus ? focusedCard : card);
    drawCheck(painter, option, checkBoxRect(cell), tile.checkState);
    drawCaption(painter, cell, tile.caption);
    // A picture still decoding leaves the tile as one that has none.
    const QPixmap *shown = pictures->find(tile.pictureBytes, tile.picturePath);
    if (shown && !shown->isNull())
        painter->drawPixmap(pictureRect(cell).topLeft(), *shown);
}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(TILE_SIZE, TILE_SIZE);
}

QWidget *GridItemDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}

bool GridItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::NoButton || !cardRect(option.rect).contains(mouse->localPos().toPoint()))
        return false;
    const int state = model->data(index, Qt::CheckStateRole).toInt();
    return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool GridItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QItemDelegate::helpEvent(event, view, option, index);
    const QString tip = tileAt(index).toolTip;
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return !tip.isEmpty();
}

GridItemDelegate::Tile WchatAttachItemDelegate::tileAt(const QModelIndex &index) const
{
    const auto item = index.data(Qt::DisplayRole).value<WchatAttachDataItem>();
    Tile tile{item.caption, static_cast<Qt::CheckState>(item.checkState), item.imageBytes, item.filePath,
              item.filePath};
    if (tile.pictureBytes.isEmpty()) {
        if (item.caption.endsWith(".aud"))
            tile.picturePath = AUDIO_ICON;
        else if (item.caption.endsWith(".mp4"))
            tile.picturePath = VIDEO_ICON;
    }
    return tile;
}

const QFont &WchatAttachItemDelegate::captionFont() const
{
    static const QFont font = captionFontOf(ATTACH_FONT_PIXELS);
    return font;
}

QRect WchatAttachItemDelegate::checkBoxRect(const QRect &cell) const
{
    return QRect(QPoint(cell.left() + 40, cell.bottom() - 44), QPoint(cell.left() + 53, cell.bottom() - 31));
}

// The caption starts at the tile's centre, right of the tick box.
void WchatAttachItemDelegate::drawCaption(QPainter *painter, const QRect &cell, const QString &caption) const
{
    const int half = cell.width() / 2;
    const QRect box(QPoint(cell.left() + half, cell.bottom() - 47), QPoint(cell.right() + half - 40, cell.bottom() - 28));
    const QString shown =
        painter->fontMetrics().elidedText(caption, Qt::ElideRight, CAPTION_ELIDE_WIDTH, Qt::TextShowMnemonic);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// Only the picture kinds a note can hold are loaded; the suffix tests are
// case-sensitive, as the notes reader names its copies.
GridItemDelegate::Tile NotesAttachItemDelegate::tileAt(const QModelIndex &index) const
{
    const auto item = index.data(Qt::DisplayRole).value<NotesAttachDataItem>();
    // The file's name: the folders before it are the same for every tile.
    const QString name = QFileInfo(item.relativePath).fileName();
    Tile tile{name.isEmpty() ? item.relativePath : name, static_cast<Qt::CheckState>(item.checkState), {},
              PICTURE_ICON, item.relativePath};
    if (item.relativePath.endsWith(".MOV"))
        tile.picturePath = VIDEO_ICON;
    else if (item.relativePath.endsWith(".JPG") || item.relativePath.endsWith(".png"))
        tile.picturePath = item.localPath;
    return tile;
}

const QFont &NotesAttachItemDelegate::captionFont() const
{
    static const QFont font = captionFontOf(NOTES_FONT_PIXELS);
    return font;
}

QRect NotesAttachItemDelegate::checkBoxRect(const QRect &cell) const
{
    return QRect(QPoint(cell.right() - 38, cell.bottom() - 46), QPoint(cell.right() - 23, cell.bottom() - 31));
}

void NotesAttachItemDelegate::drawCaption(QPainter *painter, const QRect &cell, const QString &caption) const
{
    const QRect box(QPoint(cell.left() + 20, cell.bottom() - 20), QPoint(cell.right() - 20, cell.bottom() - 1));
    const QString shown = painter->fontMetrics().elidedText(caption, Qt::ElideRight, box.width(), Qt::TextShowMnemonic);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
}
