#ifndef LOOMFIX_RESULTS_FILTERLISTPAGE_H
#define LOOMFIX_RESULTS_FILTERLISTPAGE_H

#include "FilterListModel.h"
#include "RecordItemDelegate.h"
#include "RecordListPage.h"

// The row painter of a filtered list: Rules (as for FilterListModel) says
// which rows are drawn red.
template <typename Item, typename Rules>
class FilterItemDelegate : public RecordItemDelegate {
public:
    using RecordItemDelegate::RecordItemDelegate;
    bool marked(const QModelIndex &index) const override
    {
        return Rules::marked(index.data(Qt::DisplayRole).value<Item>());
    }
};

// A record list page with a search box above the list and a box that hides
// the rows without deleted records. The search always looks at every row,
// whatever the hide box says, and the hide box ignores the search text.
class FilterListPage : public RecordListPage {
    Q_OBJECT
public:
    // Empties the list and the search box.
    void clearData();
    // Fixes the page to the width beside the category list and fits the rows.
    void resize();
    QLineEdit *searchBox() const { return search; }
    QCheckBox *hideBox() const { return hide; }

public slots:
    void textChanged(const QString &str);
    void hiderecordClick(bool checked);

protected:
    explicit FilterListPage(QWidget *parent);
    void initFiltered(FilterModelBase *model, QAbstractItemDelegate *delegate, QWidget *panel);
    // Lists every row in the model's order, the first one selected and the
    // list focused.
    void showAllRows();

private:
    void refilter(int flags, const QString &text);

    FilterModelBase *rows = nullptr;
    QLineEdit *search = nullptr;
    QCheckBox *hide = nullptr;
};

#endif
