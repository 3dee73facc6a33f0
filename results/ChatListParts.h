#ifndef LOOMFIX_RESULTS_CHATLISTPARTS_H
#define LOOMFIX_RESULTS_CHATLISTPARTS_H

class QAbstractItemDelegate;
class QAbstractItemModel;
class QTableView;
class QWidget;

// Pieces that the QQ and WeChat chat pages build alike.
namespace ChatListParts {

// A one-pixel grey line: vertical (fixed width) or horizontal (fixed height).
QWidget *dividerLine(QWidget *parent, bool vertical);

// The contact list of a chat page: no headers or frame, whole rows
// selected, no horizontal scrolling, the result browser's list styles.
QTableView *makeList(QWidget *parent, QAbstractItemDelegate *rows, QAbstractItemModel *model);

} // namespace ChatListParts

#endif
