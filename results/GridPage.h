#ifndef LOOMFIX_RESULTS_GRIDPAGE_H
#define LOOMFIX_RESULTS_GRIDPAGE_H

#include <QWidget>

#include "GridItemDelegate.h"
#include "GridModels.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

// A category page that shows its items as a grid of tiles, one page of
// GridModelBase::PAGE_SIZE items at a time, with a paging bar (first,
// previous, the page label "page/pages", next, last) and a select-all box.
class GridPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE_WIDTH = 900;

    // Fixes the page's width and fits the grid's columns to it.
    virtual void resize(int width);
    // Empties the grid.
    void clearData();
    // Shows the current page: buttons, label and tiles.
    void switchPage();

    int currentPageIndex() const { return currentPage; }
    QTableView *tableView() const { return view; }
    QLabel *pageLabel() const { return label; }
    QPushButton *firstButton() const { return first; }
    QPushButton *forwardButton() const { return forward; }
    QPushButton *nextButton() const { return next; }
    QPushButton *endButton() const { return end; }

public slots:
    void firstPage();
    void forwardPage();
    void nextPage();
    void endPage();
    void selectAll(bool select);

protected:
    explicit GridPage(QWidget *parent);
    // Builds the grid view and the paging bar's widgets; the row returned
    // holds them, for the page to lay out.
    QHBoxLayout *buildGrid(GridModelBase *model, GridItemDelegate *delegate, int checkBoxPoints);
    // The number of items paged through.
    virtual int itemCount() const = 0;
    // Lays the grid out over the paging row, as the picture pages show it.
    void layOutOverPagingRow(QHBoxLayout *pagingRow);
    // Shows freshly loaded items from their first page.
    void showNewItems();
    void paintEvent(QPaintEvent *event) override;

private:
    void fitCells();

    GridModelBase *grid = nullptr;
    GridItemDelegate *tiles = nullptr;
    QTableView *view = nullptr;
    QPushButton *first = nullptr;
    QPushButton *forward = nullptr;
    QPushButton *next = nullptr;
    QPushButton *end = nullptr;
    QLabel *label = nullptr;
    int currentPage = 0;
};

// A grid page with its own kinds of model and delegate.
template <typename Model, typename Delegate>
class ModelGridPage : public GridPage {
public:
    // Public: the exporters take the ticked items from it.
    Model *const model;

protected:
    explicit ModelGridPage(QWidget *parent) : GridPage(parent), model(new Model(this)) {}
    QHBoxLayout *buildGrid(int checkBoxPoints)
    {
        return GridPage::buildGrid(model, new Delegate(this), checkBoxPoints);
    }
};

#endif
