#ifndef QUELT_SQLITE_LIVEROWINDEX_H
#define QUELT_SQLITE_LIVEROWINDEX_H

#include "carve/BtreePage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelt {
namespace sqlite {

// A record found off every live cell, as the copy check compares it.
struct CarvedRecord {
    const char *bytes = nullptr;  // from its second serial type on
    unsigned typeBytes = 0;       // those of the serial types of columns 2 to N
    unsigned firstValueBytes = 0; // its first column's value, as the record was read
    // Its bytes on the page, or of one that a newer cell cut short (cut), up
    // to the end of its last whole value.
    unsigned length = 0;
    bool cut = false;
    const long long *rowid = nullptr; // null where the rowid is unknown
};

// The live rows of the carved table, found by rowid or by their bytes, to
// tell a copy of one that a page rebuild left in free space from a deleted
// row. A whole record is a copy when all its bytes are a live record's, a
// cut one when its bytes are the start of one, at least KEY_VALUE_BYTES
// bytes of values among them; the two have the same serial-type bytes.
//
// Records are compared by their prefixes: their serial types and their
// values up to the end of one (KEY_VALUE_BYTES value bytes at least), or up
// to their end. Each live row holds one entry of a table keyed by a digest
// of prefix and length, for the shortest of its prefixes that no row added
// before it has, or none when it has none of its own. A record is looked up
// along its own prefixes, shortest first (its values end where its own
// reading put them), and compared with the row of each entry met; a prefix
// without an entry ends the search, as no live row begins with it. A live
// row that the record copies either met entries for each of its prefixes up
// to the record's end (and the entry of that end belongs to a row alike up
// to there) or holds the entry of one of them itself, so it is never
// missed; and a record costs one lookup per value at most, however many
// live rows begin alike.
//
// A record of known rowid is compared with the live rows of that rowid
// only, in a second such table whose digests and prefixes take in the
// rowid: a lookup costs the same however many leaves hold live rows of the
// rowid (leaves that no tree reaches may all fall into one open range, and
// old copies of one leaf hold the same rows).
class LiveRowIndex {
public:
    // The least value bytes of a cut record for the copy check.
    static constexpr unsigned KEY_VALUE_BYTES = 4;
    // A live row's cell: its page number above PAGE_SHIFT bits of its start.
    static constexpr unsigned PAGE_SHIFT = 16;

    // Indexes the live rows of cells, cell lists that it empties as it
    // goes. file holds pages of pageSize bytes and stays as long as the
    // index is used.
    void build(const char *file, unsigned pageSize, unsigned usableSize, std::vector<std::vector<uint64_t>> &cells);

    // Whether the record is a copy of a live row. compared, where given,
    // receives how many live rows the lookup read and compared.
    bool holdsCopy(const CarvedRecord &record, unsigned *compared = nullptr) const;

private:
    // A table of live rows' cells by a 64-bit key, open addressing: a slot
    // holds the tag (the key's high bits), the page and the start of the
    // row's cell; 0 when empty. The key's low bits give the slot where its
    // probe starts. Five slots for every four entries: a probe meets an
    // empty slot within a few steps, most of them in one cache line.
    class CellTable {
    public:
        // The bits a cell takes.
        static constexpr unsigned CELL_BITS = 40;

        void reserve(size_t entries) { slots_.assign(entries == 0 ? 0 : entries + entries / SPARE_SLOTS + 1, 0); }
        bool empty() const { return slots_.empty(); }
        // Fetches the slot where the probe of key starts.
        void prefetch(uint64_t key) const { __builtin_prefetch(&slots_[startOf(key)]); }
        // The slot where the probe of key stops: the first entry of key's
        // tag whose cell `matches` takes (found), else the empty slot that
        // ends the probe.
        template <typename Matches>
        size_t find(uint64_t key, Matches matches, bool &found) const
        {
            const uint64_t tag = key >> TAG_SHIFT;
            // Far fewer entries than slots: the probe meets an empty slot.
            size_t at = startOf(key);
            for (; slots_[at] != 0; at = at + 1 == slots_.size() ? 0 : at + 1) {
                if ((slots_[at] >> TAG_SHIFT) == tag && matches(slots_[at] & CELL_MASK)) {
                    found = true;
                    return at;
                }
            }
            found = false;
            return at;
        }
        // Puts cell under key at an empty slot that find gave.
        void put(size_t at, uint64_t key, uint64_t cell) { slots_[at] = ((key >> TAG_SHIFT) << TAG_SHIFT) | cell; }

    private:
        static constexpr unsigned TAG_SHIFT = CELL_BITS;
        static constexpr uint64_t CELL_MASK = (1ULL << CELL_BITS) - 1;
        static constexpr uint64_t LOW_BITS = 0xFFFFFFFF;
        static constexpr unsigned LOW_BITS_SHIFT = 32;
        // A slot to spare for every this many entries.
        static constexpr size_t SPARE_SLOTS = 4;

        size_t startOf(uint64_t key) const
        {
            return static_cast<size_t>(((key & LOW_BITS) * slots_.size()) >> LOW_BITS_SHIFT);
        }

        std::vector<uint64_t> slots_;
    };
    // A cell: its page number and its start.
    static constexpr uint64_t PAGE_MASK = 0xFFFFFF;
    static constexpr uint64_t START_MASK = 0xFFFF;
    static_assert(PAGE_SHIFT + 24 == CellTable::CELL_BITS, "a cell fills the bits of a table's slot below its tag");

    // A live row's record, read from its cell.
    struct Row {
        const char *record;
        unsigned typeBytes;
        unsigned length; // on the page
        long long rowid;
    };
    // A prefix of a record: its first `end` bytes, whether they are all of
    // it, and the rowid of the rows it is looked for among (null: any).
    struct Prefix {
        const char *bytes;
        unsigned typeBytes;
        unsigned end;
        bool whole;
        const long long *rowid;
    };

    const char *pageAt(unsigned pageNumber) const;
    static bool rowOf(const char *page, const BtreeCell &cell, Row &row);
    // The page of a cell, the cell read into `read`; null when it reads as
    // none.
    const char *cellOf(uint64_t cell, BtreeCell &read) const;
    bool readRow(uint64_t cell, Row &row) const;
    static bool startsWith(const Row &row, const Prefix &prefix);
    static bool copies(const Row &row, const CarvedRecord &record);
    // The table of the prefixes looked for among the rows of a rowid, or
    // among all rows (null).
    CellTable &tableOf(const long long *rowid) { return rowid ? byRowid_ : byPrefix_; }
    const CellTable &tableOf(const long long *rowid) const { return rowid ? byRowid_ : byPrefix_; }
    // The slot of the entry of a prefix (found, its row read), else the
    // empty slot where it would go.
    size_t find(uint64_t key, const Prefix &prefix, Row &row, bool &found, unsigned &compared) const;
    // Gives the row of cell the entry of a prefix that has none yet; false
    // when it has one.
    bool place(uint64_t key, const Prefix &prefix, uint64_t cell);
    // Gives the row the entry of its shortest prefix of its own among the
    // rows of rowid (null: among all rows).
    void placeRow(const Row &row, unsigned long long firstValueBytes, const long long *rowid, uint64_t cell);
    // A live row whose entry among the rows of its rowid is placed a few
    // rows after its other one: the slot where that probe starts is fetched
    // meanwhile.
    struct RowOfRowid {
        Row row;
        unsigned long long firstValueBytes;
        uint64_t cell;
    };
    // Rows placed among those of their rowid after this many others.
    static constexpr size_t ROWS_AHEAD = 8;
    // Gives the row of cell its entry among all rows, and in later what
    // places it among the rows of its rowid; false when the cell holds none.
    bool add(uint64_t cell, RowOfRowid &later);
    void placeAmongItsRowid(const RowOfRowid &later);
    bool copiesRow(const CarvedRecord &record, unsigned &compared) const;

    const char *file_ = nullptr;
    unsigned pageSize_ = 0;
    unsigned usableSize_ = 0;
    // One entry a row at most, by a digest of its prefix.
    CellTable byPrefix_;
    // One entry a row at most, by a digest of its rowid and its prefix.
    CellTable byRowid_;
};

} // namespace sqlite
} // namespace quelt

#endif
