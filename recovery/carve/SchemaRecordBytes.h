#ifndef QUELT_SQLITE_SCHEMARECORDBYTES_H
#define QUELT_SQLITE_SCHEMARECORDBYTES_H

// The bytes of a record of the schema table, as the readers of schema rows
// (SchemaRows) take them: its serial types, its values and the overflow
// chain a long CREATE text runs onto.
#include "carve/BtreePage.h"
#include "carve/SchemaRows.h"
#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"
#include "schema/SqliteDeclaration.h"

#include <initializer_list>
#include <string>

namespace quelt {
namespace sqlite {
namespace schemabytes {

using namespace btree;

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

inline bool varintAt(const unsigned char *page, unsigned at, unsigned limit, long long &value, unsigned &bytes)
{
    return at < limit && SqliteFacility::decodeVarint(page + at, limit - at, value, bytes);
}

inline bool isString(long long type)
{
    return type >= STRING_TYPE;
}

// Of any case, as SQLite takes a schema row's type.
inline bool isType(const char *text, unsigned long long length, std::initializer_list<const char *> types)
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
inline bool isRootedType(const char *text, unsigned long long length)
{
    return isType(text, length, {"table", "index"});
}

inline bool isRootlessType(const char *text, unsigned long long length)
{
    return isType(text, length, {"table", "view", "trigger"});
}

// Where the record of a table leaf cell that starts at `start` starts: past
// its payload size and rowid; the page's end where they do not read.
inline unsigned recordStartOf(const char *page, unsigned start, unsigned usableSize, unsigned long long *payload = nullptr)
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
inline bool declares(const std::string &sql)
{
    schema::Declaration declaration;
    return schema::SqliteDeclaration::of(sql, declaration);
}

// The record at recordStart of a cell whose payload runs onto overflow
// pages: its local part and the chain's bytes joined; empty where the chain
// breaks. The payload, which tells where the first overflow page is named,
// is the one given, else the one the record's header tells; the chain's
// first page the one given, else the one the cell names.
inline std::string chainedRecord(const char *page, unsigned recordStart, unsigned usableSize, unsigned pages,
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
} // namespace schemabytes
} // namespace sqlite
} // namespace quelt

#endif
