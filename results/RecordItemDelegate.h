#ifndef LOOMFIX_RESULTS_RECORDITEMDELEGATE_H
#define LOOMFIX_RESULTS_RECORDITEMDELEGATE_H

#include <QItemDelegate>
#include <QRect>
#include <QString>
#include <vector>

// Paints one row of a record list: a tick box, then text columns split by thin
// lines; a left click anywhere on the row flips its tick. The kinds of record
// differ only in their columns.
class RecordItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    // One text column: its box (both ends included), its alignment and the
    // width its text is shortened to with an ellipsis (0: cut at the box).
    struct Column {
        QRect box;
        QString text;
        Qt::Alignment alignment;
        int elideWidth;
    };
    struct RowLayout {
        std::vector<Column> columns;
        std::vector<int> separators;
    };

    static constexpr int ROW_HEIGHT = 36;
    // The main window's designed width, used until it tells its first size.
    static constexpr int DESIGNED_WINDOW_WIDTH = 1080;
    // The rows are laid out for the main window's width; it tells each new
    // width here.
    static void setWindowWidth(int width);
    // The square of the tick box in a row area.
    static QRect checkBoxRect(const QRect &row);
    // The width of a category page: the main window's width less its category list.
    static int pageArea();

    explicit RecordItemDelegate(QObject *parent = nullptr) : QItemDelegate(parent) {}

    // The columns of the record at index, painted into the row area.
    virtual RowLayout layoutRow(const QRect &row, const QModelIndex &index) const = 0;
    // Whether the record at index is drawn red, as a deleted one.
    virtual bool marked(const QModelIndex &) const { return false; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    // A column from x1 to x2 (both included) across the row's text band.
    static Column column(const QRect &row, int x1, int x2, const QString &text, bool title, int elideWidth = 0);
};

class SafariItemDelegate : public RecordItemDelegate {
public:
    using RecordItemDelegate::RecordItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
};

class NotesItemDelegate : public RecordItemDelegate {
public:
    using RecordItemDelegate::RecordItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
};

class CalendarItemDelegate : public RecordItemDelegate {
public:
    using RecordItemDelegate::RecordItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
};

class RemindersItemDelegate : public RecordItemDelegate {
public:
    using RecordItemDelegate::RecordItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
};

#endif
