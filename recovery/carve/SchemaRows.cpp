#include "carve/SchemaRows.h"

#include "carve/Database.h"
#include "carve/PageMap.h"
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

namespace {

const unsigned SCHEMA_COLUMNS = SchemaRows::COLUMNS;
// The smallest serial type of a blob or a text: SQLite reads a schema
// row's blob as the text of its bytes.
const long long STRING_TYPE = 12;
// The serial types of a root page: an integer of one to six bytes, or 0.
const long long LONGEST_ROOT_TYPE = 6;
const long long ZERO_TYPE = 8;
// A cell's payload size and rowid: two varints of up to nine bytes each.
const unsigned LONGEST_HEAD = 18;
// A schema record's header: its size and five serial types, varints of up
// to nine bytes each.
const unsigned LONGEST_SCHEMA_HEADER = 9 * (SCHEMA_COLUMNS + 1);
// The length of "table" and of "index".
const unsigned ROOTED_TYPE_LENGTH = 5;
// The bit of a varint's byte that says another byte follows.
const char HIGH_BIT = static_cast<char>(0x80);
// A header size that no schema record has (its header holds five types).
const char DAMAGED_HEADER_SIZE = 1;

bool varintAt(const unsigned char *page, unsigned at, unsigned limit, long long &value, unsigned &bytes)
{
    return at < limit && SqliteFacility::decodeVarint(page + at, limit - at, value, bytes);
}

bool isString(long long type)
{
    return type >= STRING_TYPE;
}

// Of any case, as SQLite takes a schema row's type.
bool isType(const char *text, unsigned long long length, std::initializer_list<const char *> types)
{
    for (const char *type : types) {
        if (length == std::char_traits<char>::length(type)
            && common::StringFacility::caseInsensitiveCompare(std::string(text, length), type))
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
unsigned recordStartOf(const char *page, unsigned start, unsigned usableSize, unsigned long long *payload = nullptr)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    long long size = 0;
    long long ignored = 0;
    unsigned payloadBytes = 0;
    unsigned rowidBytes = 0;
    if (!varintAt(bytes, start, usableSize, size, payloadBytes)
        || !varintAt(bytes, start + payloadBytes, usableSize, ignored, rowidBytes))
        return usableSize;
    if (payload)
        *payload = size > 0 ? static_cast<unsigned long long>(size) : 0;
    return start + payloadBytes + rowidBytes;
}

// Whether SQLite takes a CREATE text for a table's declaration.
bool declares(const std::string &sql)
{
    schema::Declaration declaration;
    return schema::SqliteDeclaration::of(sql, declaration);
}

// The record at recordStart of a cell whose payload runs onto overflow
// pages: its local part and the chain's bytes joined; empty where the chain
// breaks. The payload, which tells where the first overflow page is named,
// is the one given, else the one the record's header tells; the chain's
// first page the one given, else the one the cell names.
std::string chainedRecord(const char *page, unsigned recordStart, unsigned usableSize, unsigned pages,
                          const SchemaRows::PageSource &pageAt, unsigned long long payload = 0,
                          unsigned first = 0)
{
    if (recordStart >= usableSize
        || (payload == 0
            && !SqliteFacility::recordLength(reinterpret_cast<const unsigned char *>(page) + recordStart,
                                             usableSize - recordStart, payload)))
        return std::string();
    const unsigned long long local = localPayload(payload, usableSize, true);
    if (local >= payload || recordStart + local + PAGE_NUMBER_BYTES > usableSize)
        return std::string();
    const unsigned recordEnd = recordStart + static_cast<unsigned>(local);
    std::string record(page + recordStart, local);
    const unsigned perPage = usableSize - PAGE_NUMBER_BYTES;
    unsigned next = first != 0 ? first : SqliteFacility::readBe32(page + recordEnd);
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

enum Column { TYPE, NAME, TABLE_NAME, ROOT, SQL };
// No column of a layout left to the payload's end to size.
const int NO_GAP = -1;
// The sign bit of a stored integer's first byte.
const unsigned char SIGN_BIT = 0x80;
// The largest integer a root page is stored in.
const unsigned long long LONGEST_ROOT = 6;
const char CREATE[] = "create";
// A table's text; a virtual table's is "create virtual table".
const char CREATE_TABLE[] = "create table ";
const char AUTOINDEX[] = "sqlite_autoindex_";

// A schema record's header as its bytes read: its size, its five serial
// types, where they end, and the payload its cell gives (0: unknown).
struct RecordHeader {
    unsigned start = 0;
    unsigned long long headerSize = 0;
    unsigned typesEnd = 0;
    unsigned long long payload = 0;
    long long types[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
};

// Where a record's five values lie on its page. The gap column's length
// is what the others leave of the payload, whatever its serial type says.
struct Layout {
    bool valid = true;
    int gap = NO_GAP;
    long long types[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
    unsigned long long at[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
    unsigned long long length[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
};

bool isRootType(long long type)
{
    return type >= 1 && (type <= LONGEST_ROOT_TYPE || type == ZERO_TYPE);
}

bool startsWith(const char *text, unsigned long long length, const char *prefix)
{
    const unsigned long long prefixLength = std::char_traits<char>::length(prefix);
    if (length < prefixLength)
        return false;
    std::string head(text, prefixLength);
    return common::StringFacility::caseInsensitiveCompare(head, prefix);
}

bool containsAnyCase(std::string text, std::string part)
{
    common::StringFacility::toLower(text);
    common::StringFacility::toLower(part);
    return text.find(part) != std::string::npos;
}

// Whether the header is as SQLite writes it: five serial types filling the
// header size, their values filling the payload.
bool headerAddsUp(const RecordHeader &header)
{
    if (header.headerSize != header.typesEnd - header.start)
        return false;
    if (header.payload == 0)
        return true;
    unsigned long long total = header.headerSize;
    for (long long type : header.types) {
        unsigned long long length = 0;
        if (!SqliteFacility::valueLength(type, length))
            return false;
        total += length;
    }
    return total == header.payload;
}

// The values laid one after another from the header's end, each as long as
// its serial type says; the gap column, if any, then takes what the columns
// after it, laid back from the payload's end, leave.
Layout layoutOf(const RecordHeader &header, unsigned long long headerSize, int gap)
{
    Layout layout;
    layout.gap = gap;
    std::copy(std::begin(header.types), std::end(header.types), layout.types);
    for (unsigned column = 0; column < SCHEMA_COLUMNS; ++column)
        layout.valid = (static_cast<int>(column) == gap
                        || SqliteFacility::valueLength(header.types[column], layout.length[column]))
            && layout.valid;
    if (!layout.valid)
        return layout;
    unsigned long long at = header.start + headerSize;
    const int front = gap == NO_GAP ? static_cast<int>(SCHEMA_COLUMNS) : gap;
    for (int column = 0; column < front; ++column) {
        layout.at[column] = at;
        at += layout.length[column];
    }
    if (gap == NO_GAP)
        return layout;
    unsigned long long end = header.start + header.payload;
    for (int column = static_cast<int>(SCHEMA_COLUMNS) - 1; column > gap; --column) {
        layout.valid = layout.valid && end >= at + layout.length[column];
        end = layout.valid ? end - layout.length[column] : end;
        layout.at[column] = end;
    }
    layout.valid = layout.valid && end >= at;
    layout.at[gap] = at;
    layout.length[gap] = layout.valid ? end - at : 0;
    return layout;
}

// Whether a row read from a record whose header does not add up holds by
// its values alone: a table's name is its tbl_name, and its CREATE text
// names it (an automatic index has none).
bool valuesHold(const char *page, const Layout &layout, const SchemaRow &row)
{
    const char *tableName = page + layout.at[TABLE_NAME];
    if (row.name.empty() || layout.length[TABLE_NAME] == 0)
        return false;
    if (row.type == "table"
        && !common::StringFacility::caseInsensitiveCompare(row.name, std::string(tableName, layout.length[TABLE_NAME])))
        return false;
    if (layout.length[SQL] == 0 || !(layout.gap == SQL || isString(layout.types[SQL])))
        return row.type == "index" && startsWith(row.name.data(), row.name.size(), AUTOINDEX);
    const std::string sql(page + layout.at[SQL], layout.length[SQL]);
    if (!startsWith(sql.data(), sql.size(), CREATE))
        return false;
    return containsAnyCase(sql, row.name);
}

// A schema row's type: where it differs in one byte from the one its
// CREATE text gives, that one (its own byte damaged).
std::string typeByCreate(const std::string &type, const char *sql, unsigned long long length)
{
    struct Creates {
        const char *type;
        std::initializer_list<const char *> texts;
    };
    static const Creates CREATES[] = {{"table", {CREATE_TABLE}},
                                      {"index", {"create index ", "create unique index "}}};
    for (const Creates &creates : CREATES) {
        const std::string rooted = creates.type;
        if (type.size() != rooted.size() || type == rooted)
            continue;
        size_t differing = 0;
        for (size_t i = 0; i < type.size(); ++i)
            differing += type[i] != rooted[i] ? 1 : 0;
        const bool created = std::any_of(creates.texts.begin(), creates.texts.end(),
                                         [&](const char *text) { return startsWith(sql, length, text); });
        if (differing == 1 && created)
            return rooted;
    }
    return type;
}

// The row a layout gives. strict: its header does not add up, so that the
// row must hold by its values too.
SchemaRows::Holds rowInLayout(const char *page, const Layout &layout, unsigned usableSize, unsigned pages,
                              bool strict, SchemaRow &row)
{
    const bool typed = layout.valid && (layout.gap == TYPE || isString(layout.types[TYPE]))
        && (layout.gap == NAME || isString(layout.types[NAME]))
        && (layout.gap == ROOT ? layout.length[ROOT] <= LONGEST_ROOT : isRootType(layout.types[ROOT]));
    if (!typed)
        return SchemaRows::NO_ROW;
    for (unsigned column = TYPE; column < SQL; ++column) {
        if (layout.at[column] > usableSize || layout.length[column] > usableSize - layout.at[column])
            return SchemaRows::NO_ROW;
    }
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    unsigned long long root = 0;
    for (unsigned long long i = 0; i < layout.length[ROOT]; ++i)
        root = (root << 8) | bytes[layout.at[ROOT] + i];
    const char *type = page + layout.at[TYPE];
    SchemaRow read;
    read.recordAt = 0;
    read.type.assign(type, layout.length[TYPE]);
    common::StringFacility::toLower(read.type);
    read.name.assign(page + layout.at[NAME], layout.length[NAME]);
    const bool fits = layout.at[SQL] <= usableSize && layout.length[SQL] <= usableSize - layout.at[SQL];
    const bool hasSql = (layout.gap == SQL || isString(layout.types[SQL])) && fits;
    if (hasSql)
        read.type = typeByCreate(read.type, page + layout.at[SQL], layout.length[SQL]);
    if (strict && (!fits || !valuesHold(page, layout, read)))
        return SchemaRows::NO_ROW;
    // A table's root past the file's end, naming the schema's own root,
    // below 0 (the integer is signed), or 0 where its text creates no
    // virtual table, is a damaged number of a row that holds by its values:
    // its rows lie in a tree that nothing reaches.
    const bool negative = layout.length[ROOT] > 0 && (bytes[layout.at[ROOT]] & SIGN_BIT) != 0;
    const bool noRoot = negative || root == 0 || root == SCHEMA_ROOT || root > pages;
    const bool astray = noRoot && read.type == "table" && fits && valuesHold(page, layout, read)
        && (root != 0 || startsWith(page + layout.at[SQL], layout.length[SQL], CREATE_TABLE));
    // A record read from a place a damaged head misnames has no such type.
    // A table of root 0 whose text runs on past the page is read along its
    // chain: the whole text tells a virtual table from a row whose root's
    // serial type was damaged into the constant 0, its byte read as the
    // text's first.
    const bool textRunsOn = !fits && read.type == "table";
    if (root == 0 && !astray && !textRunsOn && isRootlessType(type, layout.length[TYPE]))
        return SchemaRows::ROOTLESS_ROW;
    if ((noRoot && !astray) || !isRootedType(read.type.data(), read.type.size()))
        return SchemaRows::NO_ROW;
    row = std::move(read);
    row.root = negative ? 0 : static_cast<unsigned>(root);
    if (hasSql) {
        row.sqlAt = static_cast<unsigned>(layout.at[SQL]);
        row.sqlBytes = static_cast<unsigned>(layout.length[SQL]);
        row.sql.assign(page + layout.at[SQL], layout.length[SQL]);
        if (row.type == "table")
            row.name = SchemaRows::tableNameOf(
                row.name, std::string(page + layout.at[TABLE_NAME], layout.length[TABLE_NAME]), row.sql);
    }
    return SchemaRows::ROOTED_ROW;
}

// The row of a record whose header does not add up: one damaged serial type
// would shift every value after it, and one damaged header size the values'
// start. The header's size is taken where its five types end, and the
// values as the types lay them where they hold by their values alone (the
// payload size may be the damaged field); else where the serial types
// before and after one column agree with the payload, where exactly one
// such reading holds.
SchemaRows::Holds rowOfDamagedHeader(const char *page, const RecordHeader &header, unsigned usableSize,
                                     unsigned pages, SchemaRow &row)
{
    const unsigned long long headerSize = header.typesEnd - header.start;
    SchemaRow plain;
    SchemaRows::Holds found = rowInLayout(page, layoutOf(header, headerSize, NO_GAP), usableSize, pages, true, plain);
    const bool local = header.payload != 0 && header.start + header.payload <= usableSize;
    // A damaged length of a table's CREATE text may cut the text where the
    // values still hold: the payload's reading goes first then.
    const bool cut = found == SchemaRows::ROOTED_ROW && plain.type == "table" && !declares(plain.sql);
    if ((found == SchemaRows::NO_ROW || cut) && local) {
        SchemaRows::Holds gapped = SchemaRows::NO_ROW;
        SchemaRow taken;
        // Whether two readings hold apart.
        bool apart = false;
        for (int gap = TYPE; gap <= SQL && !apart; ++gap) {
            SchemaRow candidate;
            const SchemaRows::Holds holds =
                rowInLayout(page, layoutOf(header, headerSize, gap), usableSize, pages, true, candidate);
            if (holds == SchemaRows::NO_ROW)
                continue;
            apart = gapped != SchemaRows::NO_ROW
                && (holds != gapped || candidate.name != taken.name || candidate.root != taken.root
                    || candidate.sqlAt != taken.sqlAt || candidate.sqlBytes != taken.sqlBytes);
            gapped = holds;
            taken = std::move(candidate);
        }
        if (apart && !cut)
            return SchemaRows::NO_ROW;
        if (!apart && gapped == SchemaRows::ROOTED_ROW && (!cut || declares(taken.sql))) {
            found = gapped;
            plain = std::move(taken);
        }
    }
    if (found == SchemaRows::ROOTED_ROW)
        row = std::move(plain);
    if (found == SchemaRows::ROOTED_ROW) {
        row.recordAt = header.start;
        row.headerHolds = false;
    }
    return found;
}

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

SchemaRows::Holds SchemaRows::recordOf(const char *page, unsigned start, unsigned usableSize, unsigned pages,
                                       SchemaRow &row, unsigned long long payload, bool strict)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    long long headerSize = 0;
    unsigned used = 0;
    // The record's header: its size, then one serial type per column. A
    // size of 0, which no record has, is a damaged one: the types tell
    // where the header ends.
    if (!varintAt(bytes, start, usableSize, headerSize, used) || headerSize < 0)
        return NO_ROW;
    unsigned at = start + used;
    long long types[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
    for (long long &type : types) {
        if (!varintAt(bytes, at, usableSize, type, used))
            return NO_ROW;
        at += used;
    }
    RecordHeader header;
    header.start = start;
    header.headerSize = static_cast<unsigned long long>(headerSize);
    header.typesEnd = at;
    header.payload = payload;
    std::copy(std::begin(types), std::end(types), header.types);
    if (!headerAddsUp(header))
        return rowOfDamagedHeader(page, header, usableSize, pages, row);
    const Holds holds = rowInLayout(page, layoutOf(header, header.headerSize, NO_GAP), usableSize, pages, strict, row);
    if (holds == ROOTED_ROW)
        row.recordAt = start;
    // A serial type damaged into another of its length (a root's one-byte
    // integer into a one-byte text) still adds up.
    return holds == NO_ROW ? rowOfDamagedHeader(page, header, usableSize, pages, row) : holds;
}

std::string SchemaRows::tableNameOf(const std::string &name, const std::string &tableName, const std::string &sql)
{
    if (name == tableName)
        return name;
    schema::Declaration declared;
    return schema::SqliteDeclaration::of(sql, declared) && declared.table == tableName ? tableName : name;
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
