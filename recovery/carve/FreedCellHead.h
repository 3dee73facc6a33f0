#ifndef QUELT_SQLITE_FREEDCELLHEAD_H
#define QUELT_SQLITE_FREEDCELLHEAD_H

#include "carve/FieldTypeInspector.h"
#include "carve/OverflowChain.h"
#include "carve/RecordSkippedHead.h"

namespace quelt {
namespace sqlite {

// The first column of a carved record as the cell's bytes settle it.
struct FirstColumn {
    long long type = 0;
    bool typeKnown = false; // else only its size is known: reported as an unknown NULL
    unsigned long long bytes = 0;
    long long headerSize = 0;
    long long payload = 0;
    unsigned cellStart = 0;
    // Where a newer cell, taken from the tail of the freeblock, cut the
    // cell short; 0 when the cell ends within its freeblock.
    unsigned cutAt = 0;
};

// Tells whether a deleted cell of the carved table, headed by its
// freeblock header, starts at a page offset.
class DeletedCellStarts {
public:
    virtual bool deletedCellStartsAt(const unsigned char *page, unsigned at) const = 0;

protected:
    ~DeletedCellStarts() = default;
};

// Rebuilds the head of a deleted table leaf cell, whose first bytes the
// freeblock header overwrote, from what survives of it and from the record
// that follows: the payload size, the rowid where it survives, the header
// size and the first column.
class FreedCellHead {
public:
    // firstOnlyNull: the first column takes nothing but NULL (a rowid
    // alias), so its size is known without its serial type.
    // columns: the table's, which every intact cell of it has.
    // nextCells: where the end of a cell that nothing else ends may be
    // found, at the start of the next deleted cell; may be null.
    FreedCellHead(const FieldTypeInspector &firstColumn, bool firstOnlyNull, unsigned columns,
                  const LocalPayload &local, const DeletedCellStarts *nextCells);

    // offset: where the second serial type begins; serialTypeBytes: the
    // bytes of the serial types of columns 2 to N; sum: their value bytes.
    bool settle(const unsigned char *page, unsigned offset, unsigned serialTypeBytes, unsigned long long sum,
                RecordSkippedHead &head, FirstColumn &first) const;

    // Drops what the calling thread learnt of the cells of the last page.
    static void beginPage();
    // Whether a cell of `columns` columns with its head intact (payload
    // size, rowid, a header whose serial types add up to the payload) starts
    // at `at` of the page.
    static bool intactCellAt(const unsigned char *page, unsigned at, unsigned usableSize, unsigned columns);

private:
    bool tryHead(const unsigned char *page, unsigned offset, unsigned headBytes, unsigned serialTypeBytes,
                 unsigned long long sum, RecordSkippedHead &head, FirstColumn &first) const;
    bool survivingType(const unsigned char *page, unsigned from, unsigned offset, long long &type,
                       unsigned long long &bytes, bool headerSizeToo = true) const;
    // The first serial type that survives the freeblock header without its
    // header size (from: past the header; offset: where the second type
    // begins), where the value it sizes, whose values of columns 2 to N end
    // at least, ends a fragment short of end.
    bool typeBeforeFragment(const unsigned char *page, unsigned from, unsigned offset, unsigned long long least,
                            unsigned long long end, long long &type, unsigned long long &bytes) const;
    // The first serial type every cell of the page gives, where they agree
    // and the first column takes it, and its value's size.
    bool pageFirstType(const unsigned char *page, long long &type, unsigned long long &bytes) const;
    bool staleHeaderRun(const unsigned char *page, unsigned long long at, unsigned blockEnd) const;
    unsigned long long mergedCellEnd(const unsigned char *page, unsigned long long from, unsigned long long longest,
                                     unsigned blockEnd) const;
    // The serial types the first column takes for a value that makes the
    // cell end at `end`, the values of columns 2 to N ending at least;
    // bytes: that value's size.
    unsigned firstTypesEndingAt(unsigned long long end, unsigned long long least, long long types[4],
                                unsigned long long &bytes) const;
    unsigned long long nextDeletedCell(const unsigned char *page, unsigned long long from, unsigned long long longest,
                                       unsigned blockEnd) const;

    const FieldTypeInspector &firstColumn_;
    bool firstOnlyNull_;
    unsigned columns_;
    LocalPayload local_;
    const DeletedCellStarts *nextCells_;
};

} // namespace sqlite
} // namespace quelt

#endif
