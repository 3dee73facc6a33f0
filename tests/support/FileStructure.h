#ifndef LOOMFIX_TESTS_FILESTRUCTURE_H
#define LOOMFIX_TESTS_FILESTRUCTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// The structure of a database file's bytes as the tests read it, apart
// from the code under test: its b-trees walked by child pointers from the
// roots given, and its freelist. Every read is checked against the file and
// every walk is bounded by its page count, so that a damaged file reads as
// far as its bytes hold.
class FileStructure {
public:
    // A byte the file's structure rests on, what it is and the page it lies
    // on (0 for the file header). On page 1, the schema's root, each kind is
    // named "page 1 " and the kind; on the other pages of the schema's tree
    // "schema " and the kind.
    struct Byte {
        size_t offset;
        std::string kind;
        unsigned page;
    };
    // A table leaf cell: its page, its bytes in the file (the first overflow
    // page's number included) and its rowid.
    struct Cell {
        unsigned page;
        size_t start;
        size_t end;
        long long rowid;
    };

    explicit FileStructure(const std::string &file);

    unsigned pageSize() const { return pageSize_; }
    unsigned pages() const { return pages_; }

    // The pages each tree reaches by child pointers from its root, the root
    // included: the children of the pages typed table-interior (of an
    // index's tree, index-interior), each page once.
    std::vector<unsigned> treePages(unsigned root, bool index = false) const;
    // Whether the page is typed a table's leaf.
    bool tableLeaf(unsigned page) const;
    // The freelist's pages, trunks and leaves, from the trunk the file
    // header names on.
    std::vector<unsigned> freelistPages() const;
    // The cells of the table leaves of a tree, in key order.
    std::vector<Cell> leafCells(unsigned root) const;
    // Every byte of the file header (each kind "header" and its field), of
    // the headers, cell pointers, child pointers, divider keys, cell
    // lengths and rowids of the table b-trees of the roots given (page 1's,
    // the schema's, among them), of the freelist's trunks, and every other
    // byte of the schema's pages ("page 1 content", "schema content").
    std::vector<Byte> structuralBytes(const std::vector<unsigned> &roots) const;
    // The bytes of those b-trees alone, of tables and of indexes: of an
    // index page its header, cell pointers, child pointers and cell lengths.
    std::vector<Byte> treeBytes(const std::vector<unsigned> &tableRoots, const std::vector<unsigned> &indexRoots) const;

private:
    // Where a page's b-tree header begins in the file: page 1's follows the
    // file header.
    size_t headerAt(unsigned page) const;
    size_t pageAt(unsigned page) const { return static_cast<size_t>(page - 1) * pageSize_; }
    unsigned char flagOf(unsigned page) const;
    // Whether the page is typed interior, of a table or of an index.
    bool interior(unsigned page) const;
    static void inOffsetOrder(std::vector<Byte> &bytes);
    unsigned cellCount(unsigned page) const;
    // The offset in the file of a cell of a page, or 0 when its pointer lies
    // outside the page or names a byte outside it.
    size_t cellAt(unsigned page, unsigned cell) const;
    // The child pages of a table interior page, in key order, the right
    // child last; pages outside the file are left out.
    std::vector<unsigned> childrenOf(unsigned page) const;
    unsigned be16(size_t at) const;
    unsigned be32(size_t at) const;
    // A varint at `at`: its value and length; false where it runs past the end.
    bool varint(size_t at, size_t end, long long &value, size_t &length) const;
    bool isPage(unsigned page) const { return page >= 1 && page <= pages_; }
    void pageBytes(unsigned page, const std::string &prefix, std::vector<Byte> &bytes) const;
    void trunkBytes(std::vector<Byte> &bytes) const;
    // The bytes of the trunks of the freelist, each handed to take with
    // its page, in chain order.
    template <class Take> void forEachTrunk(Take take) const;

    const std::string &file_;
    unsigned pageSize_ = 0;
    unsigned usable_ = 0;
    unsigned pages_ = 0;
};

// The bytes given but the records of the schema's pages past page 1
// ("schema content"), whose damage the sweep programs measure: the fixed
// samples of the tests and the fuzz targets leave them out.
std::vector<FileStructure::Byte> withoutSchemaRecords(std::vector<FileStructure::Byte> bytes);

// The structural bytes of a b-tree page that lies at `at` in bytes, page
// number `page` (page 1's header follows the file header): its header, cell
// pointers, child pointers, divider keys, cell lengths and rowids, the
// record header of each table leaf cell (its size and serial types) and the
// header of each freeblock of its chain.
void pageStructuralBytes(const std::string &bytes, size_t at, unsigned page, unsigned usable,
                         std::vector<FileStructure::Byte> &out);

// The bytes a write-ahead log's frames rest on: its 32-byte header (magic,
// format version, page size, checkpoint sequence, salts, checksums), the
// 24-byte header of each whole frame of pages of pageSize bytes (page
// number, commit size, salts, checksums) and the structural bytes of the
// page each frame holds (pageStructuralBytes, each kind "frame " and the
// page's), stale frames included; each with the page it is of.
std::vector<FileStructure::Byte> logStructuralBytes(const std::string &log, unsigned pageSize);

} // namespace testsupport

#endif
