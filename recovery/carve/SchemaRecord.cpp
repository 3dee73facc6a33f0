#include "carve/SchemaRows.h"

#include "carve/SchemaRecordBytes.h"
#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"
#include "schema/SqliteDeclaration.h"

#include <algorithm>
#include <cctype>
#include <string>

// One record of the schema table read as SQLite writes it, or, where its
// header does not add up, as the values of a damaged one lie.

namespace quelt {
namespace sqlite {

using namespace btree;
using namespace schemabytes;

namespace {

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

} // namespace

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

} // namespace sqlite
} // namespace quelt
