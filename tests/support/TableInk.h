#ifndef LOOMFIX_TESTS_TABLEINK_H
#define LOOMFIX_TESTS_TABLEINK_H

#include <QColor>
#include <QImage>
#include <QTableView>

namespace testsupport {

// The lightness (0 black .. 255 white) of the darkest pixel drawn inside one
// cell of a shown table, grid lines left out: the ink of the cell's text.
inline int darkestInk(QTableView *table, const QModelIndex &cell)
{
    const int GRID_MARGIN = 2;
    const QImage shot = table->viewport()->grab().toImage();
    const QRect inside = table->visualRect(cell).adjusted(GRID_MARGIN, GRID_MARGIN, -GRID_MARGIN, -GRID_MARGIN);
    int darkest = 255;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            darkest = qMin(darkest, shot.pixelColor(x, y).lightness());
    return darkest;
}

} // namespace testsupport

#endif
