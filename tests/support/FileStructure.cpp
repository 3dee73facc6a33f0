#include "FileStructure.h"

#include <algorithm>

namespace testsupport {

namespace {

const size_t PAGE_SIZE_AT = 16;
const unsigned LARGEST_PAGE = 65536; // stored as 1
const size_t RESERVED_AT = 20;
const size_t PAGE_COUNT_AT = 28;
const size_t FIRST_TRUNK_AT = 32;
const size_t FILE_HEADER = 100;
const unsigned LEAST_USABLE = 480; // SQLite's smallest usable page

const unsigned char TABLE_INTERIOR = 0x05;
const unsigned char TABLE_LEAF = 0x0D;
const unsigned char INDEX_INTERIOR = 0x02;
const unsigned char INDEX_LEAF = 0x0A;
const unsigned LEAF_HEADER = 8;
const unsigned INTERIOR_HEADER = 12;
const size_t CELL_COUNT = 3;
const size_t RIGHT_CHILD = 8;
const size_t POINTER = 2;
const size_t PAGE_NUMBER = 4;

const unsigned FREEBLOCK_HEADER = 4;
const size_t TRUNK_COUNT = 4;
const size_t TRUNK_ENTRIES = 8;

const size_t VARINT_MAX = 9;
const unsigned char MORE = 0x80;
const unsigned char LOW_BITS = 0x7F;

// The fields of the file header, by where they start, each up to the next.
struct HeaderField {
    size_t at;
    const char *kind;
};
const HeaderField HEADER_FIELDS[] = {
    {0, "header magic"},           {PAGE_SIZE_AT, "header page size"},  {18, "header versions"},
    {RESERVED_AT, "header reserved space"}, {21, "header payload fractions"}, {24, "header change counter"},
    {PAGE_COUNT_AT, "header page count"}, {FIRST_TRUNK_AT, "header freelist"}, {40, "header schema cookie"},
    {44, "header schema format"},  {48, "header cache size"},    {52, "header largest root"},
    {56, "header text encoding"},  {60, "header user version"},  {64, "header vacuum"},
    {68, "header application id"}, {72, "header expansion"},    {92, "header version valid for"},
    {96, "header SQLite version"}, {FILE_HEADER, ""}};

// A varint of bytes at `at`, before end: its value and length.
bool varintIn(const std::string &bytes, size_t at, size_t end, long long &value, size_t &length)
{
    unsigned long long result = 0;
    end = std::min(end, bytes.size());
    for (length = 1; length <= VARINT_MAX && at + length <= end; ++length) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at + length - 1]);
        if (length == VARINT_MAX) {
            value = static_cast<long long>((result << 8) | byte);
            return true;
        }
        result = (result << 7) | (byte & LOW_BITS);
        if (!(byte & MORE)) {
            value = static_cast<long long>(result);
            return true;
        }
    }
    return false;
}

unsigned be16In(const std::string &bytes, size_t at)
{
    return at + 2 > bytes.size()
        ? 0
        : (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// What a table leaf keeps of a payload on its page (SQLite's rule).
size_t localPayload(long long payload, unsigned usable)
{
    const long long most = usable - 35;
    if (payload <= most)
        return static_cast<size_t>(payload < 0 ? 0 : payload);
    const long long least = (static_cast<long long>(usable) - 12) * 32 / 255 - 23;
    const long long kept = least + (payload - least) % (usable - 4);
    return static_cast<size_t>(kept <= most ? kept : least);
}

} // namespace

FileStructure::FileStructure(const std::string &file) : file_(file)
{
    if (file_.size() < FILE_HEADER)
        return;
    const unsigned stored = be16(PAGE_SIZE_AT);
    pageSize_ = stored == 1 ? LARGEST_PAGE : stored;
    if (pageSize_ < FILE_HEADER) {
        pageSize_ = 0;
        return;
    }
    const unsigned reserved = static_cast<unsigned char>(file_[RESERVED_AT]);
    usable_ = reserved < pageSize_ ? pageSize_ - reserved : 0;
    pages_ = usable_ >= LEAST_USABLE ? static_cast<unsigned>(file_.size() / pageSize_) : 0;
}

unsigned FileStructure::be16(size_t at) const
{
    if (at + 2 > file_.size())
        return 0;
    return (static_cast<unsigned>(static_cast<unsigned char>(file_[at])) << 8) | static_cast<unsigned char>(file_[at + 1]);
}

unsigned FileStructure::be32(size_t at) const
{
    return at + 4 > file_.size() ? 0 : (be16(at) << 16) | be16(at + 2);
}

bool FileStructure::varint(size_t at, size_t end, long long &value, size_t &length) const
{
    return varintIn(file_, at, end, value, length);
}

size_t FileStructure::headerAt(unsigned page) const
{
    return pageAt(page) + (page == 1 ? FILE_HEADER : 0);
}

unsigned char FileStructure::flagOf(unsigned page) const
{
    return isPage(page) ? static_cast<unsigned char>(file_[headerAt(page)]) : 0;
}

bool FileStructure::interior(unsigned page) const
{
    const unsigned char flag = flagOf(page);
    return flag == TABLE_INTERIOR || flag == INDEX_INTERIOR;
}

bool FileStructure::tableLeaf(unsigned page) const
{
    return flagOf(page) == TABLE_LEAF;
}

unsigned FileStructure::cellCount(unsigned page) const
{
    const unsigned header = interior(page) ? INTERIOR_HEADER : LEAF_HEADER;
    const size_t pointers = headerAt(page) + header;
    const size_t end = pageAt(page) + usable_;
    const unsigned room = pointers < end ? static_cast<unsigned>((end - pointers) / POINTER) : 0;
    return std::min(be16(headerAt(page) + CELL_COUNT), room);
}

size_t FileStructure::cellAt(unsigned page, unsigned cell) const
{
    const unsigned header = interior(page) ? INTERIOR_HEADER : LEAF_HEADER;
    const unsigned offset = be16(headerAt(page) + header + POINTER * cell);
    return offset > 0 && offset < usable_ ? pageAt(page) + offset : 0;
}

std::vector<unsigned> FileStructure::childrenOf(unsigned page) const
{
    std::vector<unsigned> children;
    const size_t end = pageAt(page) + usable_;
    for (unsigned cell = 0; cell < cellCount(page); ++cell) {
        const size_t at = cellAt(page, cell);
        if (at != 0 && at + PAGE_NUMBER <= end && isPage(be32(at)))
            children.push_back(be32(at));
    }
    if (isPage(be32(headerAt(page) + RIGHT_CHILD)))
        children.push_back(be32(headerAt(page) + RIGHT_CHILD));
    return children;
}

std::vector<unsigned> FileStructure::treePages(unsigned root, bool index) const
{
    const unsigned char interiorFlag = index ? INDEX_INTERIOR : TABLE_INTERIOR;
    std::vector<unsigned> pages;
    if (!isPage(root))
        return pages;
    std::vector<bool> seen(pages_ + 1, false);
    // Depth first, children in key order: the leaves come in key order.
    std::vector<unsigned> stack{root};
    seen[root] = true;
    while (!stack.empty()) {
        const unsigned page = stack.back();
        stack.pop_back();
        pages.push_back(page);
        if (flagOf(page) != interiorFlag)
            continue;
        const std::vector<unsigned> children = childrenOf(page);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (!seen[*child]) {
                seen[*child] = true;
                stack.push_back(*child);
            }
        }
    }
    return pages;
}

template <class Take> void FileStructure::forEachTrunk(Take take) const
{
    if (pages_ == 0)
        return;
    std::vector<bool> seen(pages_ + 1, false);
    // A page that counts more leaves than a trunk holds is named as a trunk,
    // but lists none and ends the freelist, as SQLite finds it corrupt there.
    for (unsigned trunk = be32(FIRST_TRUNK_AT); isPage(trunk) && !seen[trunk]; trunk = be32(pageAt(trunk))) {
        seen[trunk] = true;
        const unsigned room = static_cast<unsigned>((usable_ - TRUNK_ENTRIES) / PAGE_NUMBER);
        const unsigned count = be32(pageAt(trunk) + TRUNK_COUNT);
        take(trunk, count > room ? 0 : count);
        if (count > room)
            return;
    }
}

std::vector<unsigned> FileStructure::freelistPages() const
{
    std::vector<unsigned> pages;
    forEachTrunk([&](unsigned trunk, unsigned leaves) {
        pages.push_back(trunk);
        for (unsigned i = 0; i < leaves; ++i) {
            const unsigned leaf = be32(pageAt(trunk) + TRUNK_ENTRIES + PAGE_NUMBER * i);
            if (isPage(leaf))
                pages.push_back(leaf);
        }
    });
    return pages;
}

std::vector<FileStructure::Cell> FileStructure::leafCells(unsigned root) const
{
    std::vector<Cell> cells;
    for (unsigned page : treePages(root)) {
        if (flagOf(page) != TABLE_LEAF)
            continue;
        const size_t end = pageAt(page) + usable_;
        for (unsigned cell = 0; cell < cellCount(page); ++cell) {
            const size_t at = cellAt(page, cell);
            long long payload = 0, rowid = 0;
            size_t lengthBytes = 0, rowidBytes = 0;
            if (at == 0 || !varint(at, end, payload, lengthBytes) || !varint(at + lengthBytes, end, rowid, rowidBytes))
                continue;
            const size_t local = localPayload(payload, usable_);
            const size_t spill = static_cast<size_t>(payload) > local ? PAGE_NUMBER : 0;
            cells.push_back({page, at, std::min(end, at + lengthBytes + rowidBytes + local + spill), rowid});
        }
    }
    return cells;
}

void FileStructure::pageBytes(unsigned page, const std::string &prefix, std::vector<Byte> &bytes) const
{
    const unsigned char flag = flagOf(page);
    const bool index = flag == INDEX_INTERIOR || flag == INDEX_LEAF;
    if (flag != TABLE_INTERIOR && flag != TABLE_LEAF && !index)
        return;
    const std::string kindPrefix = prefix + (index ? "index " : "");
    auto add = [&](size_t from, size_t count, const char *kind) {
        for (size_t at = from; at < from + count && at < file_.size(); ++at)
            bytes.push_back({at, kindPrefix + kind, page});
    };
    const size_t header = headerAt(page);
    const bool inner = interior(page);
    add(header, 1, "page type");
    add(header + 1, LEAF_HEADER - 1, "page header");
    if (inner)
        add(header + RIGHT_CHILD, PAGE_NUMBER, "right child");
    const unsigned cells = cellCount(page);
    add(header + (inner ? INTERIOR_HEADER : LEAF_HEADER), POINTER * cells, "cell pointers");
    const size_t end = pageAt(page) + usable_;
    for (unsigned cell = 0; cell < cells; ++cell) {
        const size_t at = cellAt(page, cell);
        long long value = 0;
        size_t first = 0, second = 0;
        if (at == 0) {
            continue;
        } else if (index) {
            // An index cell: its child pointer on an interior page, then its
            // payload's length; the payload is its key.
            const size_t length = at + (inner ? PAGE_NUMBER : 0);
            if (!varint(length, end, value, first))
                continue;
            if (inner)
                add(at, PAGE_NUMBER, "child pointer");
            add(length, first, "cell length");
        } else if (inner) {
            if (!varint(at + PAGE_NUMBER, end, value, second))
                continue;
            add(at, PAGE_NUMBER, "child pointer");
            add(at + PAGE_NUMBER, second, "divider key");
        } else {
            if (!varint(at, end, value, first) || !varint(at + first, end, value, second))
                continue;
            add(at, first, "cell length");
            add(at + first, second, "cell rowid");
        }
    }
}

void FileStructure::trunkBytes(std::vector<Byte> &bytes) const
{
    forEachTrunk([&](unsigned trunk, unsigned leaves) {
        const size_t at = pageAt(trunk);
        for (size_t i = 0; i < PAGE_NUMBER; ++i) {
            bytes.push_back({at + i, "trunk next", trunk});
            bytes.push_back({at + TRUNK_COUNT + i, "trunk count", trunk});
        }
        for (size_t i = 0; i < PAGE_NUMBER * leaves; ++i)
            bytes.push_back({at + TRUNK_ENTRIES + i, "trunk entry", trunk});
    });
}

std::vector<FileStructure::Byte> FileStructure::structuralBytes(const std::vector<unsigned> &roots) const
{
    std::vector<Byte> bytes;
    if (pages_ == 0)
        return bytes;
    for (size_t field = 0; HEADER_FIELDS[field].at < FILE_HEADER; ++field) {
        for (size_t at = HEADER_FIELDS[field].at; at < HEADER_FIELDS[field + 1].at; ++at)
            bytes.push_back({at, HEADER_FIELDS[field].kind, 0});
    }
    const std::vector<Byte> trees = treeBytes(roots, {});
    bytes.insert(bytes.end(), trees.begin(), trees.end());
    trunkBytes(bytes);
    // Every other byte of the schema's pages: its rows' records.
    for (unsigned page : treePages(1)) {
        for (size_t at = headerAt(page); at < pageAt(page) + pageSize_ && at < file_.size(); ++at)
            bytes.push_back({at, page == 1 ? "page 1 content" : "schema content", page});
    }
    inOffsetOrder(bytes);
    return bytes;
}

std::vector<FileStructure::Byte> FileStructure::treeBytes(const std::vector<unsigned> &tableRoots,
                                                          const std::vector<unsigned> &indexRoots) const
{
    std::vector<Byte> bytes;
    if (pages_ == 0)
        return bytes;
    for (unsigned root : tableRoots) {
        for (unsigned page : treePages(root))
            pageBytes(page, page == 1 ? "page 1 " : root == 1 ? "schema " : "", bytes);
    }
    for (unsigned root : indexRoots) {
        for (unsigned page : treePages(root, true))
            pageBytes(page, "", bytes);
    }
    inOffsetOrder(bytes);
    return bytes;
}

void FileStructure::inOffsetOrder(std::vector<Byte> &bytes)
{
    // The first of one offset's kinds stays: the structural one.
    std::stable_sort(bytes.begin(), bytes.end(), [](const Byte &a, const Byte &b) { return a.offset < b.offset; });
    bytes.erase(std::unique(bytes.begin(), bytes.end(), [](const Byte &a, const Byte &b) { return a.offset == b.offset; }),
                bytes.end());
}

std::vector<FileStructure::Byte> withoutSchemaRecords(std::vector<FileStructure::Byte> bytes)
{
    bytes.erase(std::remove_if(bytes.begin(), bytes.end(),
                               [](const FileStructure::Byte &byte) { return byte.kind == "schema content"; }),
                bytes.end());
    return bytes;
}

void pageStructuralBytes(const std::string &bytes, size_t at, unsigned page, unsigned usable,
                         std::vector<FileStructure::Byte> &out)
{
    const size_t header = at + (page == 1 ? FILE_HEADER : 0);
    if (header + INTERIOR_HEADER > bytes.size() || at + usable > bytes.size())
        return;
    const unsigned char flag = static_cast<unsigned char>(bytes[header]);
    const bool index = flag == INDEX_INTERIOR || flag == INDEX_LEAF;
    if (flag != TABLE_INTERIOR && flag != TABLE_LEAF && !index)
        return;
    const bool inner = flag == TABLE_INTERIOR || flag == INDEX_INTERIOR;
    const size_t end = at + usable;
    const std::string prefix = index ? "index " : "";
    auto add = [&](size_t from, size_t count, const char *kind) {
        for (size_t i = from; i < from + count && i < end; ++i)
            out.push_back({i, prefix + kind, page});
    };
    add(header, 1, "page type");
    add(header + 1, LEAF_HEADER - 1, "page header");
    if (inner)
        add(header + RIGHT_CHILD, PAGE_NUMBER, "right child");
    const size_t pointers = header + (inner ? INTERIOR_HEADER : LEAF_HEADER);
    const unsigned cells = std::min<unsigned>(be16In(bytes, header + CELL_COUNT),
                                              pointers < end ? static_cast<unsigned>((end - pointers) / POINTER) : 0);
    add(pointers, POINTER * cells, "cell pointers");
    for (unsigned cell = 0; cell < cells; ++cell) {
        const unsigned offset = be16In(bytes, pointers + POINTER * cell);
        if (offset == 0 || offset >= usable)
            continue;
        const size_t start = at + offset;
        long long value = 0;
        size_t first = 0;
        size_t second = 0;
        if (index) {
            const size_t length = start + (inner ? PAGE_NUMBER : 0);
            if (!varintIn(bytes, length, end, value, first))
                continue;
            if (inner)
                add(start, PAGE_NUMBER, "child pointer");
            add(length, first, "cell length");
        } else if (inner) {
            if (!varintIn(bytes, start + PAGE_NUMBER, end, value, second))
                continue;
            add(start, PAGE_NUMBER, "child pointer");
            add(start + PAGE_NUMBER, second, "divider key");
        } else {
            if (!varintIn(bytes, start, end, value, first) || !varintIn(bytes, start + first, end, value, second))
                continue;
            add(start, first, "cell length");
            add(start + first, second, "cell rowid");
            // The record header: its size, then the serial types it holds.
            const size_t record = start + first + second;
            size_t length = 0;
            long long headerSize = 0;
            if (!varintIn(bytes, record, end, headerSize, length) || headerSize < static_cast<long long>(length))
                continue;
            add(record, static_cast<size_t>(headerSize), "record header");
        }
    }
    // The freeblock chain's headers: next offset and size.
    unsigned block = be16In(bytes, header + 1);
    for (unsigned steps = 0; block != 0 && block + FREEBLOCK_HEADER <= usable && steps < usable; ++steps) {
        add(at + block, FREEBLOCK_HEADER, "freeblock header");
        const unsigned next = be16In(bytes, at + block);
        if (next <= block)
            break;
        block = next;
    }
}

std::vector<FileStructure::Byte> logStructuralBytes(const std::string &log, unsigned pageSize)
{
    struct Field {
        size_t bytes;
        const char *kind;
    };
    static const Field LOG_HEADER[] = {{4, "log magic"}, {4, "log version"}, {4, "log page size"},
                                       {4, "log checkpoint"}, {8, "log salt"}, {8, "log checksum"}};
    static const Field FRAME_HEADER[] = {{4, "frame page number"}, {4, "frame commit size"}, {8, "frame salt"},
                                         {8, "frame checksum"}};
    const size_t LOG_HEADER_BYTES = 32;
    const size_t FRAME_HEADER_BYTES = 24;
    std::vector<FileStructure::Byte> bytes;
    if (log.size() < LOG_HEADER_BYTES || pageSize == 0)
        return bytes;
    size_t at = 0;
    for (const Field &field : LOG_HEADER) {
        for (size_t i = 0; i < field.bytes; ++i)
            bytes.push_back({at++, field.kind, 0});
    }
    for (size_t frame = LOG_HEADER_BYTES; frame + FRAME_HEADER_BYTES + pageSize <= log.size();
         frame += FRAME_HEADER_BYTES + pageSize) {
        unsigned page = 0;
        for (size_t i = 0; i < FRAME_HEADER[0].bytes; ++i)
            page = (page << 8) | static_cast<unsigned char>(log[frame + i]);
        at = frame;
        for (const Field &field : FRAME_HEADER) {
            for (size_t i = 0; i < field.bytes; ++i)
                bytes.push_back({at++, field.kind, page});
        }
        std::vector<FileStructure::Byte> ofPage;
        pageStructuralBytes(log, frame + FRAME_HEADER_BYTES, page, pageSize, ofPage);
        for (FileStructure::Byte &byte : ofPage)
            byte.kind = "frame " + byte.kind;
        bytes.insert(bytes.end(), ofPage.begin(), ofPage.end());
    }
    return bytes;
}

} // namespace testsupport
