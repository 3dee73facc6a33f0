#include "carve/PageMap.h"

// The cells of the pages the walk of the trees reads, and what they tell,
// kept while the trees are walked: a page that several pointers name, or
// that is read by several headers, is read once by each header.

namespace quelt {
namespace sqlite {

PageMap::Tiling &PageMap::tilingOf(unsigned pageNumber, const BtreeHeader &header) const
{
    if (!keepTilings_) {
        thread_local Tiling scratch;
        scratch = Tiling();
        scratch.header = header;
        return scratch;
    }
    std::vector<Tiling> &tilings = tilings_[pageNumber];
    for (Tiling &tiling : tilings) {
        if (tiling.header.flag == header.flag && tiling.header.firstFreeblock == header.firstFreeblock
            && tiling.header.cells == header.cells && tiling.header.contentStart == header.contentStart)
            return tiling;
    }
    tilings.emplace_back();
    tilings.back().header = header;
    return tilings.back();
}

const PageMap::Tiling &PageMap::walkTiling(const char *page, unsigned pageNumber, const BtreeHeader &header) const
{
    Tiling &tiling = tilingOf(pageNumber, header);
    if (!tiling.tiled) {
        cellsInPointerOrder(page, pageNumber, usableSize_, header, tiling.cells, &tiling.tally);
        tiling.tiled = true;
    }
    return tiling;
}

void PageMap::walkCells(const char *page, unsigned pageNumber, const BtreeHeader &header,
                        std::vector<BtreeCell> &cells, PointerTally *tally) const
{
    const Tiling &tiling = walkTiling(page, pageNumber, header);
    cells = tiling.cells;
    if (tally)
        *tally = tiling.tally;
}

bool PageMap::walkLeafCells(const char *page, unsigned pageNumber, const BtreeHeader &header,
                            std::vector<BtreeCell> &cells) const
{
    PointerTally tally;
    walkCells(page, pageNumber, header, cells, &tally);
    return holdAsLeaf(pageNumber, usableSize_, header, cells, tally);
}

bool PageMap::walkLeafHolds(const char *page, unsigned pageNumber, const BtreeHeader &header) const
{
    Tiling &tiling = tilingOf(pageNumber, header);
    if (tiling.leafHolds == Tiling::UNREAD) {
        std::vector<BtreeCell> cells;
        tiling.leafHolds = walkLeafCells(page, pageNumber, header, cells) ? 1 : 0;
    }
    return tiling.leafHolds == 1;
}

unsigned PageMap::walkCountedPointers(const char *page, unsigned pageNumber, const BtreeHeader &header) const
{
    Tiling &tiling = tilingOf(pageNumber, header);
    if (tiling.counted == Tiling::UNREAD)
        tiling.counted = static_cast<int>(countedPointers(page, pageNumber, usableSize_, header));
    return static_cast<unsigned>(tiling.counted);
}

} // namespace sqlite
} // namespace quelt
