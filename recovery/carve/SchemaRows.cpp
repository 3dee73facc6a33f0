#include "carve/SchemaRows.h"

#include "carve/Database.h"
#include "carve/Freelist.h"
#include "carve/PageMap.h"
#include "carve/SchemaRecordBytes.h"
#include "carve/SqliteFacility.h"
#include "carve/UsableSize.h"
#include "common/StringFacility.h"
#include "schema/SqliteDeclaration.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace quelt {
namespace sqlite {

using namespace btree;
using namespace schemabytes;

namespace {

// Whether a rooted row's type text lies where a record's header of a
// schema row could end: a cell of any other record is no schema row,
// whatever its header's bytes.
bool typeFollows(const char *page, unsigned recordAt, unsigned usableSize)
{
    const unsigned end = std::min(usableSize, recordAt + LONGEST_SCHEMA_HEADER + ROOTED_TYPE_LENGTH);
    for (unsigned at = recordAt + 1; at + ROOTED_TYPE_LENGTH <= end; ++at) {
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(page[at])));
        if ((first == 't' || first == 'i') && isRootedType(page + at, ROOTED_TYPE_LENGTH))
            return true;
    }
    return false;
}

// A serial type whose varint one flipped high bit joined to the next, or
// split in two: the cell read with the high bit of each byte of its
// record's header flipped back, where exactly one such reading holds by its
// values. A schema record's header, five serial types, is shorter than 128
// bytes: a header size whose high bit is set, whatever its other bits, is
// read as a damaged one, the types telling where the header ends.
template <class ReadRow>
SchemaRows::Holds rowOfFlippedHighBit(const char *page, unsigned start, unsigned usableSize, const ReadRow &readRow,
                                      SchemaRow &row)
{
    const unsigned recordAt = recordStartOf(page, start, usableSize);
    if (recordAt >= usableSize || !typeFollows(page, recordAt, usableSize))
        return SchemaRows::NO_ROW;
    std::string copy(page, usableSize);
    const unsigned headerEnd = std::min(usableSize, recordAt + LONGEST_SCHEMA_HEADER);
    SchemaRows::Holds found = SchemaRows::NO_ROW;
    SchemaRow taken;
    for (unsigned at = recordAt; at < headerEnd; ++at) {
        const char was = copy[at];
        const bool sizeDamaged = at == recordAt && (was & HIGH_BIT) != 0;
        copy[at] = sizeDamaged ? DAMAGED_HEADER_SIZE : static_cast<char>(was ^ HIGH_BIT);
        SchemaRow candidate;
        const SchemaRows::Holds holds = readRow(copy.data(), start, true, candidate);
        copy[at] = was;
        if (holds == SchemaRows::NO_ROW)
            continue;
        if (found != SchemaRows::NO_ROW)
            return SchemaRows::NO_ROW;
        found = holds;
        taken = std::move(candidate);
    }
    if (found == SchemaRows::ROOTED_ROW) {
        row = std::move(taken);
        row.headerHolds = false;
    }
    return found;
}

// The schema rows read off pages taken for schema leaves, the first row of
// each name kept, those of pages the freelist lists apart.
class LeafRows {
public:
    LeafRows(unsigned pages, unsigned usableSize, const SchemaRows::PageSource &pageAt)
        : pages_(pages), usableSize_(usableSize), pageAt_(pageAt)
    {
    }

    // Takes the rows of the cells of a page read by header, and of those of
    // its pointers past the count whose cells lie past the pointers; false
    // when a cell holds none.
    bool take(const char *page, unsigned n, const BtreeHeader &header, bool listed)
    {
        PageMap::cellsInPointerOrder(page, n, usableSize_, header, cells_);
        bool all = true;
        for (const BtreeCell &cell : cells_)
            all = takeRow(page, n, cell.start, listed) && all;
        const unsigned pointers = headerOffset(n) + LEAF_HEADER;
        const unsigned count = PageMap::countedPointers(page, n, usableSize_, header);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usableSize_);
            const bool read =
                std::any_of(cells_.begin(), cells_.end(), [&](const BtreeCell &cell) { return cell.start == start; });
            if (!read && start >= pointers + CELL_POINTER_BYTES * count && start < usableSize_)
                all = takeRow(page, n, start, listed) && all;
        }
        return all;
    }

    const std::vector<SchemaRow> &rows() const { return rows_; }
    size_t taken() const { return rows_.size(); }
    std::vector<SchemaRow> release() { return std::move(rows_); }

    // The rows, those of the listed pages after the first `walked`, in the
    // walk's order.
    std::vector<SchemaRow> withListed(size_t walked)
    {
        std::vector<SchemaRow> merged(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(walked));
        for (SchemaRow &row : listedRows_) {
            if (names_.insert(row.name).second)
                merged.push_back(std::move(row));
        }
        std::move(rows_.begin() + static_cast<std::ptrdiff_t>(walked), rows_.end(), std::back_inserter(merged));
        return merged;
    }

private:
    bool takeRow(const char *page, unsigned n, unsigned start, bool listed)
    {
        SchemaRow row;
        SchemaRows::Holds holds = rowAt(page, start, false, row);
        if (holds == SchemaRows::NO_ROW) {
            auto readRow = [this](const char *bytes, unsigned at, bool strict, SchemaRow &read) {
                return rowAt(bytes, at, strict, read);
            };
            holds = rowOfFlippedHighBit(page, start, usableSize_, readRow, row);
        }
        if (holds != SchemaRows::ROOTED_ROW)
            return holds == SchemaRows::ROOTLESS_ROW;
        row.page = n;
        if ((listed ? listedNames_ : names_).insert(row.name).second)
            (listed ? listedRows_ : rows_).push_back(std::move(row));
        return true;
    }

    // The row of a cell, read along its overflow chain where it runs onto
    // one; strict: it must hold by its values too.
    SchemaRows::Holds rowAt(const char *page, unsigned start, bool strict, SchemaRow &row) const
    {
        SchemaRows::Holds holds = SchemaRows::rowOf(page, start, usableSize_, pages_, row, strict);
        Cell cell;
        cell.page = page;
        cell.recordAt = recordStartOf(page, start, usableSize_, &cell.payload);
        // A long CREATE statement runs onto overflow pages, and on small
        // pages so may the row's names and root page; a damaged length of
        // the text may have cut it short of the page's end, and a damaged
        // payload size the record that its header tells runs past it.
        unsigned long long headerPayload = 0;
        auto spills = [&](unsigned long long payload) { return cell.recordAt + payload > usableSize_; };
        const bool cut = holds == SchemaRows::ROOTED_ROW && row.sqlBytes != 0 && cell.recordAt < usableSize_
            && row.type == "table"
            && (spills(cell.payload)
                || (!row.headerHolds
                    && SqliteFacility::recordLength(reinterpret_cast<const unsigned char *>(page) + cell.recordAt,
                                                    usableSize_ - cell.recordAt, headerPayload)
                    && spills(headerPayload)))
            && !declares(row.sql);
        if (holds != SchemaRows::NO_ROW && (holds != SchemaRows::ROOTED_ROW || row.sqlBytes != 0) && !cut)
            return holds;
        const unsigned recordAt = holds == SchemaRows::ROOTED_ROW ? row.recordAt : cell.recordAt;
        SchemaRow whole;
        bool byCell = false;
        SchemaRows::Holds chained = chainedRowOf(cell, recordAt, strict, whole, byCell);
        // Sought only for a table's row that its local bytes hold.
        if (chained == SchemaRows::NO_ROW && holds == SchemaRows::ROOTED_ROW && row.type == "table"
            && cell.payload != 0 && recordAt == cell.recordAt)
            chained = rechainedOf(cell, recordAt, whole);
        if (chained == SchemaRows::ROOTED_ROW && holds == SchemaRows::ROOTED_ROW) {
            // A table's name is the one its whole CREATE text agrees on,
            // and, read by its cell's payload, its root page.
            row.sql = whole.sql;
            row.name = whole.name;
            if (byCell)
                row.root = whole.root;
            if (cut)
                row.sqlAt = row.sqlBytes = 0;
        } else if (holds == SchemaRows::NO_ROW && chained != SchemaRows::NO_ROW) {
            holds = chained;
            row = whole;
            row.recordAt = recordAt;
            row.sqlAt = row.sqlBytes = 0;
        }
        return holds;
    }

    // A cell's page, where its record starts and the payload it tells.
    struct Cell {
        const char *page = nullptr;
        unsigned recordAt = 0;
        unsigned long long payload = 0;
    };

    // The row of the record at recordAt of a cell, read along its chain: by
    // the payload its header tells,
    // whatever a damaged payload size says, or, its header damaged, the one
    // its cell tells (byCell): the one whose row holds by its values, a
    // table's CREATE text whole (a damaged length may cut it where the
    // chain still holds); else the header's.
    SchemaRows::Holds chainedRowOf(const Cell &cell, unsigned recordAt, bool strict, SchemaRow &whole,
                                   bool &byCell) const
    {
        auto chainedOf = [&](unsigned long long payload, bool strictly) {
            whole = SchemaRow();
            const std::string record = chainedRecord(cell.page, recordAt, usableSize_, pages_, pageAt_, payload);
            return record.empty() ? SchemaRows::NO_ROW
                                  : SchemaRows::recordOf(record.data(), 0, static_cast<unsigned>(record.size()), pages_,
                                                         whole, payload, strictly);
        };
        SchemaRows::Holds chained = SchemaRows::NO_ROW;
        byCell = false;
        for (unsigned long long payload : {0ULL, cell.payload}) {
            byCell = payload != 0;
            if (cell.payload == 0 || recordAt != cell.recordAt
                || (chained = chainedOf(payload, true)) == SchemaRows::NO_ROW)
                continue;
            if (byCell || whole.type != "table" || declares(whole.sql))
                break;
            const SchemaRow byHeader = whole;
            if (chainedOf(cell.payload, true) != SchemaRows::NO_ROW && declares(whole.sql))
                break;
            whole = byHeader;
            byCell = false;
            break;
        }
        if (chained == SchemaRows::NO_ROW) {
            byCell = false;
            chained = chainedOf(0, strict);
        }
        return chained;
    }

    // A damaged number of the chain's first page: the one page whose chain
    // gives the rest of the payload, where the row it makes is a table
    // SQLite declares (no other chain's bytes make its text whole).
    SchemaRows::Holds rechainedOf(const Cell &cell, unsigned recordAt, SchemaRow &whole) const
    {
        SchemaRows::Holds found = SchemaRows::NO_ROW;
        SchemaRow taken;
        for (unsigned head = 2; head <= pages_; ++head) {
            const char *first = pageAt_(head);
            // An overflow page begins with the next one's number.
            if (!first || first[0] != 0)
                continue;
            const std::string record =
                chainedRecord(cell.page, recordAt, usableSize_, pages_, pageAt_, cell.payload, head);
            SchemaRow candidate;
            if (record.empty()
                || SchemaRows::recordOf(record.data(), 0, static_cast<unsigned>(record.size()), pages_, candidate,
                                        cell.payload, true) != SchemaRows::ROOTED_ROW
                || candidate.type != "table" || !declares(candidate.sql))
                continue;
            if (found != SchemaRows::NO_ROW)
                return SchemaRows::NO_ROW;
            found = SchemaRows::ROOTED_ROW;
            taken = std::move(candidate);
        }
        whole = std::move(taken);
        return found;
    }

    const unsigned pages_;
    const unsigned usableSize_;
    const SchemaRows::PageSource &pageAt_;
    std::vector<SchemaRow> rows_, listedRows_;
    std::unordered_set<std::string> names_, listedNames_;
    std::vector<BtreeCell> cells_;
};

} // namespace

SchemaRows::Holds SchemaRows::rowOf(const char *page, unsigned start, unsigned usableSize, unsigned pages,
                                    SchemaRow &row, bool strict)
{
    // Read up to the page's end, not the cell's: a payload size damaged
    // leaves the record it heads whole.
    unsigned long long payload = 0;
    const unsigned recordAt = recordStartOf(page, start, usableSize, &payload);
    if (recordAt >= usableSize)
        return NO_ROW;
    const unsigned head = recordAt - start;
    // A payload that runs onto overflow pages tells nothing of the local bytes.
    const Holds holds = recordOf(page, start + head, usableSize, pages, row,
                                 recordAt + payload <= usableSize ? payload : 0, strict);
    if (holds != NO_ROW)
        return holds;
    // A payload size or rowid damaged may read longer or shorter than it was.
    for (unsigned skip = 2; skip <= LONGEST_HEAD; ++skip) {
        if (skip != head && recordOf(page, start + skip, usableSize, pages, row, 0, strict) == ROOTED_ROW)
            return ROOTED_ROW;
    }
    return NO_ROW;
}

std::vector<SchemaRow> SchemaRows::walk(unsigned pages, unsigned usableSize, const PageSource &pageAt,
                                        const std::function<bool(unsigned)> &isFree, bool scan, bool *damaged)
{
    // The rows of the pages the walk reaches that the freelist lists too,
    // apart: one damaged freelist entry lists a schema page as readily as
    // one damaged pointer of the schema names a freed page, whose own page
    // then lies where nothing reaches. They are the schema's where no such
    // page holds rows of tables whose roots the freelist does not list.
    LeafRows leafRows(pages, usableSize, pageAt);
    std::vector<BtreeCell> cells;
    // The pages the walk enters, and of them the leaves whose every cell
    // holds a schema row, which the scan leaves.
    std::vector<bool> entered(static_cast<size_t>(pages) + 1, false);
    std::vector<bool> whole(entered.size(), false);
    bool broken = false;
    // In key order, which is the order the schema rows were made in: the
    // left-most child is taken first. Each page with whether the freelist
    // lists it or a page above it.
    std::vector<std::pair<unsigned, bool>> pending{{1, false}};
    while (!pending.empty() && pages > 0) {
        const unsigned n = pending.back().first;
        const bool valid = n >= 1 && n <= pages;
        const bool listed = pending.back().second || (valid && isFree(n));
        pending.pop_back();
        const char *page = valid && !entered[n] ? pageAt(n) : nullptr;
        // Whether a page the freelist lists is the schema's asks for the scan.
        if (!page || listed) {
            broken = true;
            if (!page)
                continue;
        }
        entered[n] = true;
        const BtreeHeader header = headerInBytes(page, n);
        if (header.flag == TABLE_LEAF) {
            whole[n] = leafRows.take(page, n, header, listed) && !listed;
            broken = !whole[n] || broken;
        } else if (header.flag == TABLE_INTERIOR) {
            PageMap::cellsInPointerOrder(page, n, usableSize, header, cells);
            pending.push_back({SqliteFacility::readBe32(page + headerOffset(n) + RIGHT_CHILD), listed});
            for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
                pending.push_back({SqliteFacility::readBe32(page + cell->start), listed});
        } else {
            broken = true;
        }
    }
    if (damaged)
        *damaged = broken;
    if (!broken || !scan)
        return leafRows.release();
    const size_t walked = leafRows.taken();
    bool unreached = false;
    for (unsigned n = 1; n <= pages; ++n) {
        const char *page = whole[n] || isFree(n) ? nullptr : pageAt(n);
        if (!page)
            continue;
        BtreeHeader header = headerInBytes(page, n);
        header.flag = TABLE_LEAF;
        const size_t before = leafRows.taken();
        leafRows.take(page, n, header, false);
        // A schema page the pointer strayed from names live tables; a freed
        // one, the freed roots of dropped ones.
        const std::vector<SchemaRow> &rows = leafRows.rows();
        unreached = unreached || (!entered[n] && std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(before),
                                                              rows.end(), [&](const SchemaRow &row) {
                                                                  return row.root >= 1 && row.root <= pages
                                                                      && !isFree(row.root);
                                                              }));
    }
    return unreached ? leafRows.release() : leafRows.withListed(walked);
}

std::vector<SchemaRow> SchemaRows::read(Database &database, common::Incident &incident)
{
    const unsigned pages = database.getPages();
    const unsigned pageSize = database.getPageSize();
    const unsigned usable = UsableSize::of(database);
    // The schema's own pages, read one by one: most files' schema holds.
    std::unordered_map<unsigned, std::vector<char>> read;
    auto readPage = [&](unsigned n) -> const char * {
        std::vector<char> &buffer = read[n];
        buffer.resize(pageSize);
        database.readPage(n, buffer.data(), incident);
        return incident.succeeded() ? buffer.data() : nullptr;
    };
    Freelist freelist;
    Freelist::read(pages, usable, readPage, freelist);
    auto isFree = [&](unsigned n) { return freelist.roles[n] != Freelist::NONE; };
    bool damaged = false;
    std::vector<SchemaRow> rows = walk(pages, usable, readPage, isFree, false, &damaged);
    if (!damaged || !incident.succeeded())
        return rows;
    std::shared_ptr<char> file = database.getData(incident);
    if (!file)
        return rows;
    auto pageOf = [&](unsigned n) -> const char * { return file.get() + static_cast<size_t>(n - 1) * pageSize; };
    return walk(pages, usable, pageOf, isFree);
}

} // namespace sqlite
} // namespace quelt
