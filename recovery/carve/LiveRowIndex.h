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
// A record of known rowid is compared with the live rows of that rowid
// only: the leaves whose rowid ranges hold it, and in each the cell its
// pointers give.
//
// Other records are compared by their prefixes: their serial types and
// their values up to the end of one (KEY_VALUE_BYTES value bytes at least),
// or up to their end. Each live row holds one entry of a table keyed by a
// digest of prefix and length, for the shortest of its prefixes that no
// row added before it has, or none when it has none of its own. A record
// is looked up along its own prefixes, shortest first (its values end
// where its own reading put them), and compared with the row of each entry
// met; a prefix without an entry ends the search, as no live row begins
// with it. A live row that the record copies either met entries for each
// of its prefixes up to the record's end (and the entry of that end belongs
// to a row alike up to there) or holds the entry of one of them itself, so
// it is never missed; and a record costs one lookup per value at most,
// however many live rows begin alike.
class LiveRowIndex {
public:
    // The least value bytes of a cut record for the copy check.
    static constexpr unsigned KEY_VALUE_BYTES = 4;
    // A live row's cell: its page number above PAGE_SHIFT bits of its start.
    static constexpr unsigned PAGE_SHIFT = 16;
    // A table leaf of live rows and their lowest and highest rowid.
    struct Leaf {
        long long low;
        long long high;
        unsigned page;
    };

    // Indexes the live rows of cells, cell lists that it empties as it
    // goes, whose leaves are those given (their cell pointers hold). file
    // holds pages of pageSize bytes and stays as long as the index is used.
    void build(const char *file, unsigned pageSize, unsigned usableSize, std::vector<std::vector<uint64_t>> &cells,
               std::vector<Leaf> leaves);

    // Whether the record is a copy of a live row. compared, where given,
    // receives how many live rows the lookup read and compared.
    bool holdsCopy(const CarvedRecord &record, unsigned *compared = nullptr) const;

private:
    // A slot of the table: the tag (the key's high bits), the page and the
    // start of the row's cell; 0 when empty. The key's low bits give the
    // slot where its probe starts.
    static constexpr unsigned TAG_SHIFT = 40;
    static constexpr uint64_t PAGE_MASK = 0xFFFFFF;
    static constexpr uint64_t START_MASK = 0xFFFF;
    static constexpr uint64_t LOW_BITS = 0xFFFFFFFF;
    static constexpr unsigned LOW_BITS_SHIFT = 32;
    // A slot to spare for every this many rows.
    static constexpr size_t SPARE_SLOTS = 4;

    // A live row's record, read from its cell.
    struct Row {
        const char *record;
        unsigned typeBytes;
        unsigned length; // on the page
        long long rowid;
    };
    // A prefix of a record: its first `end` bytes, and whether they are all
    // of it.
    struct Prefix {
        const char *bytes;
        unsigned typeBytes;
        unsigned end;
        bool whole;
    };

    const char *pageAt(unsigned pageNumber) const;
    static bool rowOf(const char *page, const BtreeCell &cell, Row &row);
    // The page of a slot's cell, read into cell; null when it reads as none.
    const char *cellOf(uint64_t slot, BtreeCell &cell) const;
    bool readRow(uint64_t slot, Row &row) const;
    static bool startsWith(const Row &row, const Prefix &prefix);
    static bool copies(const Row &row, const CarvedRecord &record);
    // The slot of the entry of a prefix (found, its row read), else the
    // empty slot where it would go.
    size_t find(uint64_t key, const Prefix &prefix, Row &row, bool &found, unsigned &compared) const;
    // Gives the row of cell the entry of a prefix that has none yet; false
    // when it has one.
    bool place(uint64_t key, const Prefix &prefix, uint64_t cell);
    void add(uint64_t cell);
    bool rowOfRowid(unsigned pageNumber, long long rowid, Row &row) const;
    bool copiesRowOfRowid(const CarvedRecord &record, unsigned &compared) const;
    bool copiesRowAlike(const CarvedRecord &record, unsigned &compared) const;

    const char *file_ = nullptr;
    unsigned pageSize_ = 0;
    unsigned usableSize_ = 0;
    std::vector<uint64_t> slots_;
    // By lowest rowid, each one's high raised to the highest rowid of the
    // leaves before it: a search back from the last leaf that may hold a
    // rowid ends at the first whose high is below it.
    std::vector<Leaf> leaves_;
};

} // namespace sqlite
} // namespace quelt

#endif
