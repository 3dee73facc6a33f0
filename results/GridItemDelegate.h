#ifndef LOOMFIX_RESULTS_GRIDITEMDELEGATE_H
#define LOOMFIX_RESULTS_GRIDITEMDELEGATE_H

#include <QByteArray>
#include <QItemDelegate>
#include <QPixmap>
#include <QString>

class TilePictures;

// Paints one square tile of a picture grid: a card, a tick box, a caption and
// a 90 x 90 picture; a click on the card flips the tick. The pictures are
// decoded at tile size away from the user-interface thread and kept: a tile
// shows without its picture until pictureReady, and pages call dropPictures
// when their items change.
class GridItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    static constexpr int TILE_SIZE = 168;
    static constexpr int PICTURE_SIZE = 90;

    explicit GridItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // A tile's tooltip: the whole path behind its shortened caption.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    void dropPictures();
    // Leaves the pictures not being decoded yet, as when another page shows.
    void skipWaitingPictures();
    // Whether a tile painted waits for its picture.
    bool decodingPictures() const;

    // The card square of a cell: clicks inside it flip the tick.
    static QRect cardRect(const QRect &cell);
    // Where the picture of a cell is drawn.
    static QRect pictureRect(const QRect &cell);

signals:
    // A picture has been decoded: the tiles waiting for it can be painted.
    void pictureReady();

protected:
    // What a tile shows; an empty caption marks an empty cell. The picture
    // is the encoded bytes when there are any, else the file at picturePath.
    struct Tile {
        QString caption;
        Qt::CheckState checkState = Qt::Unchecked;
        QByteArray pictureBytes;
        QString picturePath;
        QString toolTip;
    };
    virtual Tile tileAt(const QModelIndex &index) const = 0;
    virtual const QFont &captionFont() const = 0;
    virtual QRect checkBoxRect(const QRect &cell) const = 0;
    virtual void drawCaption(QPainter *painter, const QRect &cell, const QString &caption) const = 0;

private:
    const QPixmap card;
    const QPixmap focusedCard;
    TilePictures *const pictures;
};

// Tiles of every picture grid and of the WeChat attachments
// (WchatAttachDataItem).
class WchatAttachItemDelegate : public GridItemDelegate {
public:
    using GridItemDelegate::GridItemDelegate;

protected:
    Tile tileAt(const QModelIndex &index) const override;
    const QFont &captionFont() const override;
    QRect checkBoxRect(const QRect &cell) const override;
    void drawCaption(QPainter *painter, const QRect &cell, const QString &caption) const override;
};

// Tiles of note attachments (NotesAttachDataItem).
class NotesAttachItemDelegate : public GridItemDelegate {
public:
    using GridItemDelegate::GridItemDelegate;

protected:
    Tile tileAt(const QModelIndex &index) const override;
    const QFont &captionFont() const override;
    QRect checkBoxRect(const QRect &cell) const override;
    void drawCaption(QPainter *painter, const QRect &cell, const QString &caption) const override;
};

#endif
