#include "carve/SchemaRows.h"

#include "carve/Database.h"
#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"
#include "carve/UsableSize.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// Columns of the schema table: type, name, tbl_name, rootpage, sql.
const unsigned SCHEMA_COLUMNS = 5;
// The smallest serial type of a text.
const long long TEXT_TYPE = 13;
// The serial types of a root page: an integer of one to six bytes, or 0.
const long long LONGEST_ROOT_TYPE = 6;
const long long ZERO_TYPE = 8;
// A cell's payload size and rowid: two varints of up to nine bytes each.
const unsigned LONGEST_HEAD = 18;

bool varintAt(const unsigned char *page, unsigned at, unsigned limit, long long &value, unsigned &bytes)
{
    return at < limit && SqliteFacility::decodeVarint(page + at, limit - at, value, bytes);
}

bool isText(long long type)
{
    return type >= TEXT_TYPE && type % 2 == 1;
}

bool isType(const char *text, unsigned long long length, std::initializer_list<const char *> types)
{
    for (const char *type : types) {
        if (length == std::char_traits<char>::length(type) && std::equal(text, text + length, type))
            return true;
    }
    return false;
}

// The types of the schema's rows that have a root page, and of those that
// have none (root 0): views, triggers and virtual tables.
bool isRootedType(const char *text, unsigned long long length)
{
    return isType(text, length, {"table", "index"});
}

bool isRootlessType(const char *text, unsigned long long length)
{
    return isType(text, length, {"table", "view", "trigger"});
}

// Where the record of a table leaf cell that starts at `start` starts: past
// its payload size and rowid; the page's end where they do not read.
unsigned recordStartOf(const char *page, unsigned start, unsigned usableSize)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    long long ignored = 0;
    unsigned payloadBytes = 0;
    unsigned rowidBytes = 0;
    if (!varintAt(bytes, start, usableSize, ignored, payloadBytes)
        || !varintAt(bytes, start + payloadBytes, usableSize, ignored, rowidBytes))
        return usableSize;
    return start + payloadBytes + rowidBytes;
}

// The record at recordStart of a cell whose payload runs onto overflow
// pages: its local part and the chain's bytes joined; empty where the chain
// breaks. The record's header tells its payload, and so where its first
// overflow page is named, whatever a damaged payload size says.
std::string chainedRecord(const char *page, unsigned recordStart, unsigned usableSize, unsigned pages,
                          const SchemaRows::PageSource &pageAt)
{
    unsigned long long payload = 0;
    if (recordStart >= usableSize
        || !SqliteFacility::recordLength(reinterpret_cast<const unsigned char *>(page) + recordStart,
                                         usableSize - recordStart, payload))
        return std::string();
    const unsigned long long local = localPayload(payload, usableSize, true);
    if (local >= payload || recordStart + local + PAGE_NUMBER_BYTES > usableSize)
        return std::string();
    const unsigned recordEnd = recordStart + static_cast<unsigned>(local);
    std::string record(page + recordStart, local);
    const unsigned perPage = usableSize - PAGE_NUMBER_BYTES;
    unsigned next = SqliteFacility::readBe32(page + recordEnd);
    unsigned long long left = payload - local;
    // A chain visits each page once at most.
    for (unsigned hops = 0; left > 0 && hops < pages; ++hops) {
        const char *overflow = next >= 1 && next <= pages ? pageAt(next) : nullptr;
        if (!overflow)
            return std::string();
        const unsigned take = static_cast<unsigned>(std::min<unsigned long long>(left, perPage));
        record.append(overflow + PAGE_NUMBER_BYTES, take);
        left -= take;
        next = SqliteFacility::readBe32(overflow);
    }
    return left == 0 ? record : std::string();
}

} // namespace

SchemaRows::Holds SchemaRows::rowOf(const char *page, unsigned start, unsigned usableSize, unsigned pages,
                                    SchemaRow &row)
{
    // Read up to the page's end, not the cell's: a payload size damaged
    // leaves the record it heads whole.
    const unsigned recordAt = recordStartOf(page, start, usableSize);
    if (recordAt >= usableSize)
        return NO_ROW;
    const unsigned head = recordAt - start;
    const Holds holds = recordOf(page, start + head, usableSize, pages, row);
    if (holds != NO_ROW)
        return holds;
    // A payload size or rowid damaged may read longer or shorter than it was.
    for (unsigned skip = 2; skip <= LONGEST_HEAD; ++skip) {
        if (skip != head && recordOf(page, start + skip, usableSize, pages, row) == ROOTED_ROW)
            return ROOTED_ROW;
    }
    return NO_ROW;
}

SchemaRows::Holds SchemaRows::recordOf(const char *page, unsigned start, unsigned usableSize, unsigned pages,
                                       SchemaRow &row)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    long long headerSize = 0;
    unsigned used = 0;
    // The record's header: its size, then one serial type per column.
    if (!varintAt(bytes, start, usableSize, headerSize, used) || headerSize < 1)
        return NO_ROW;
    unsigned at = start + used;
    long long types[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
    for (long long &type : types) {
        if (!varintAt(bytes, at, usableSize, type, used))
            return NO_ROW;
        at += used;
    }
    unsigned long long tableNameLength = 0;
    unsigned long long rootLength = 0;
    if (!isText(types[0]) || !isText(types[1]) || !SqliteFacility::valueLength(types[2], tableNameLength)
        || !SqliteFacility::valueLength(types[3], rootLength) || types[3] < 1
        || (types[3] > LONGEST_ROOT_TYPE && types[3] != ZERO_TYPE))
        return NO_ROW;
    const unsigned long long typeLength = static_cast<unsigned long long>(types[0] - TEXT_TYPE) / 2;
    const unsigned long long nameLength = static_cast<unsigned long long>(types[1] - TEXT_TYPE) / 2;
    if (typeLength > usableSize || nameLength > usableSize || tableNameLength > usableSize)
        return NO_ROW;
    const unsigned long long valueAt = start + static_cast<unsigned long long>(headerSize);
    const unsigned long long rootAt = valueAt + typeLength + nameLength + tableNameLength;
    if (rootAt + rootLength > usableSize)
        return NO_ROW;
    unsigned long long root = 0;
    for (unsigned i = 0; i < rootLength; ++i)
        root = (root << 8) | bytes[rootAt + i];
    // A record read from a place a damaged head misnames has no such type.
    if (root == 0 && isRootlessType(page + valueAt, typeLength))
        return ROOTLESS_ROW;
    if (root < 2 || root > pages || !isRootedType(page + valueAt, typeLength))
        return NO_ROW;
    row = SchemaRow();
    row.recordAt = start;
    row.type.assign(page + valueAt, typeLength);
    row.name.assign(page + valueAt + typeLength, nameLength);
    row.root = static_cast<unsigned>(root);
    const unsigned long long sqlAt = rootAt + rootLength;
    const unsigned long long sqlLength = static_cast<unsigned long long>(types[4] - TEXT_TYPE) / 2;
    if (isText(types[4]) && sqlAt + sqlLength <= usableSize) {
        row.sqlAt = static_cast<unsigned>(sqlAt);
        row.sqlBytes = static_cast<unsigned>(sqlLength);
        row.sql.assign(page + sqlAt, sqlLength);
    }
    return ROOTED_ROW;
}

std::vector<SchemaRow> SchemaRows::walk(unsigned pages, unsigned usableSize, const PageSource &pageAt,
                                        const std::function<bool(unsigned)> &isFree, bool scan, bool *damaged)
{
    std::vector<SchemaRow> rows;
    std::unordered_set<std::string> names;
    std::vector<BtreeCell> cells;
    // Takes the rows of a page read as a schema leaf; false when a cell
    // holds none.
    auto takeRow = [&](const char *page, unsigned n, unsigned start) {
        SchemaRow row;
        Holds holds = rowOf(page, start, usableSize, pages, row);
        // A long CREATE statement runs onto overflow pages, and on small
        // pages so may the row's names and root page.
        if (holds == NO_ROW || (holds == ROOTED_ROW && row.sqlBytes == 0)) {
            const unsigned recordAt = holds == ROOTED_ROW ? row.recordAt : recordStartOf(page, start, usableSize);
            const std::string record = chainedRecord(page, recordAt, usableSize, pages, pageAt);
            SchemaRow whole;
            const Holds chained =
                record.empty() ? NO_ROW : recordOf(record.data(), 0, static_cast<unsigned>(record.size()), pages, whole);
            if (chained == ROOTED_ROW && holds == ROOTED_ROW) {
                row.sql = whole.sql;
            } else if (holds == NO_ROW && chained != NO_ROW) {
                holds = chained;
                row = whole;
                row.recordAt = recordAt;
                row.sqlAt = row.sqlBytes = 0;
            }
        }
        if (holds != ROOTED_ROW)
            return holds == ROOTLESS_ROW;
        row.page = n;
        if (names.insert(row.name).second)
            rows.push_back(std::move(row));
        return true;
    };
    // And those of its pointers whose cells do not hold.
    auto takeRows = [&](const char *page, unsigned n, const BtreeHeader &header) {
        PageMap::cellsInPointerOrder(page, n, usableSize, header, cells);
        bool all = true;
        for (const BtreeCell &cell : cells)
            all = takeRow(page, n, cell.start) && all;
        const unsigned pointers = headerOffset(n) + LEAF_HEADER;
        const unsigned count = PageMap::countedPointers(page, n, usableSize, header);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usableSize);
            const bool read = std::any_of(cells.begin(), cells.end(), [&](const BtreeCell &cell) { return cell.start == start; });
            if (!read && start >= pointers + CELL_POINTER_BYTES * count && start < usableSize)
                all = takeRow(page, n, start) && all;
        }
        return all;
    };
    // The pages the walk enters, and of them the leaves whose every cell
    // holds a schema row, which the scan leaves.
    std::vector<bool> entered(static_cast<size_t>(pages) + 1, false);
    std::vector<bool> whole(entered.size(), false);
    bool broken = false;
    // In key order, which is the order the schema rows were made in: the
    // left-most child is taken first.
    std::vector<unsigned> pending{1};
    while (!pending.empty() && pages > 0) {
        const unsigned n = pending.back();
        pending.pop_back();
        // A page that the freelist lists is no schema page.
        const char *page = n >= 1 && n <= pages && !entered[n] && !isFree(n) ? pageAt(n) : nullptr;
        if (!page) {
            broken = true;
            continue;
        }
        entered[n] = true;
        const BtreeHeader header = headerInBytes(page, n);
        if (header.flag == TABLE_LEAF) {
            whole[n] = takeRows(page, n, header);
            broken = !whole[n] || broken;
        } else if (header.flag == TABLE_INTERIOR) {
            PageMap::cellsInPointerOrder(page, n, usableSize, header, cells);
            pending.push_back(SqliteFacility::readBe32(page + headerOffset(n) + RIGHT_CHILD));
            for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
                pending.push_back(SqliteFacility::readBe32(page + cell->start));
        } else {
            broken = true;
        }
    }
    if (damaged)
        *damaged = broken;
    if (!broken || !scan)
        return rows;
    for (unsigned n = 1; n <= pages; ++n) {
        const char *page = whole[n] || isFree(n) ? nullptr : pageAt(n);
        if (!page)
            continue;
        BtreeHeader header = headerInBytes(page, n);
        header.flag = TABLE_LEAF;
        takeRows(page, n, header);
    }
    return rows;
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
    PageMap::Freelist freelist;
    PageMap::readFreelist(pages, usable, readPage, freelist);
    auto isFree = [&](unsigned n) { return freelist.roles[n] != PageMap::FREELIST_NONE; };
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
