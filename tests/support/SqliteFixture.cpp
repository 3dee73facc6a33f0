#include "SqliteFixture.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

const size_t FILE_HEADER_BYTES = 100;
const size_t LEAF_HEADER_BYTES = 8;

void check(sqlite3 *db, int rc, const std::string &what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        ADD_FAILURE() << what << ": " << (db ? sqlite3_errmsg(db) : "no connection");
        std::abort();
    }
}

unsigned be16(const std::string &bytes, size_t at)
{
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

unsigned be32(const std::string &bytes, size_t at)
{
    return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}

std::string varint(unsigned long long value)
{
    std::string groups;
    do {
        groups.insert(groups.begin(), static_cast<char>(value & 0x7F));
        value >>= 7;
    } while (value != 0);
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] = static_cast<char>(groups[i] | 0x80);
    return groups;
}

// Serial type and value bytes of one value, with the smallest integer width
// SQLite picks (schema format 4: 0 and 1 are stored as types 8 and 9).
void encode(const SqlValue &value, unsigned long long &serialType, std::string &body)
{
    switch (value.kind) {
    case SqlValue::Null:
        serialType = 0;
        return;
    case SqlValue::Integer: {
        long long v = value.integer;
        if (v == 0 || v == 1) {
            serialType = v == 0 ? 8 : 9;
            return;
        }
        static const unsigned WIDTHS[] = {1, 2, 3, 4, 6, 8};
        unsigned type = 1;
        for (; type < 6; ++type) {
            long long limit = 1LL << (WIDTHS[type - 1] * 8 - 1);
            if (v >= -limit && v < limit)
                break;
        }
        serialType = type;
        for (unsigned i = WIDTHS[type - 1]; i-- > 0;)
            body += static_cast<char>((static_cast<unsigned long long>(v) >> (i * 8)) & 0xFF);
        return;
    }
    case SqlValue::Real: {
        unsigned long long bits;
        std::memcpy(&bits, &value.real, 8);
        serialType = 7;
        for (unsigned i = 8; i-- > 0;)
            body += static_cast<char>((bits >> (i * 8)) & 0xFF);
        return;
    }
    case SqlValue::Text:
        serialType = value.bytes.size() * 2 + 13;
        body += value.bytes;
        return;
    case SqlValue::Blob:
        serialType = value.bytes.size() * 2 + 12;
        body += value.bytes;
        return;
    }
}

// Runs one statement with its parameters bound in order.
void run(sqlite3 *db, const std::string &sql, const SqlRow &parameters)
{
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), sql);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const SqlValue &v = parameters[i];
        int column = static_cast<int>(i + 1);
        switch (v.kind) {
        case SqlValue::Null: sqlite3_bind_null(statement, column); break;
        case SqlValue::Integer: sqlite3_bind_int64(statement, column, v.integer); break;
        case SqlValue::Real: sqlite3_bind_double(statement, column, v.real); break;
        case SqlValue::Text:
            sqlite3_bind_text(statement, column, v.bytes.data(), static_cast<int>(v.bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        case SqlValue::Blob:
            sqlite3_bind_blob(statement, column, v.bytes.data(), static_cast<int>(v.bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }
    int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    check(db, rc, sql);
}

// Where a CREATE TABLE text names a column (followed by its type);
// npos when it does not.
size_t declaredColumn(const std::string &sql, const std::string &column)
{
    for (size_t at = sql.find(column + " "); at != std::string::npos; at = sql.find(column + " ", at + 1))
        if (at > 0 && std::string("( ,\t").find(sql[at - 1]) != std::string::npos)
            return at;
    return std::string::npos;
}

void collectLeafCells(const std::string &file, unsigned pageSize, unsigned page,
                      std::map<unsigned, std::vector<unsigned>> &cells)
{
    size_t base = static_cast<size_t>(page - 1) * pageSize;
    size_t header = base + (page == 1 ? 100 : 0);
    unsigned flag = static_cast<unsigned char>(file[header]);
    unsigned count = be16(file, header + 3);
    size_t pointers = header + (flag == 0x05 ? 12 : 8);
    for (unsigned i = 0; i < count; ++i) {
        unsigned offset = be16(file, pointers + i * 2);
        if (flag == 0x0D)
            cells[page].push_back(offset);
        else
            collectLeafCells(file, pageSize, be32(file, base + offset), cells);
    }
    if (flag == 0x05)
        collectLeafCells(file, pageSize, be32(file, header + 8), cells);
}

} // namespace

unsigned pageSizeOf(const std::string &file)
{
    const size_t PAGE_SIZE_AT = 16;
    const unsigned LARGEST = 65536; // stored as 1
    return be16(file, PAGE_SIZE_AT) == 1 ? LARGEST : be16(file, PAGE_SIZE_AT);
}

SqlValue SqlValue::of(long long value)
{
    SqlValue v;
    v.kind = Integer;
    v.integer = value;
    return v;
}

SqlValue SqlValue::of(double value)
{
    SqlValue v;
    v.kind = Real;
    v.real = value;
    return v;
}

SqlValue SqlValue::text(const std::string &value)
{
    SqlValue v;
    v.kind = Text;
    v.bytes = value;
    return v;
}

SqlValue SqlValue::blob(const std::string &value)
{
    SqlValue v;
    v.kind = Blob;
    v.bytes = value;
    return v;
}

SqliteFixture::SqliteFixture(const std::string &path, unsigned pageSize, unsigned reservedBytes)
{
    std::remove(path.c_str());
    check(db_, sqlite3_open(path.c_str(), &db_), "open " + path);
    exec("PRAGMA page_size=" + std::to_string(pageSize));
    if (reservedBytes > 0) {
        int reserve = static_cast<int>(reservedBytes);
        check(db_, sqlite3_file_control(db_, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve), "reserve bytes");
    }
    exec("PRAGMA auto_vacuum=NONE");
    exec("PRAGMA secure_delete=OFF");
    exec("PRAGMA journal_mode=DELETE");
}

SqliteFixture::SqliteFixture(sqlite3 *borrowed) : db_(borrowed), owned_(false) {}

SqliteFixture::~SqliteFixture()
{
    close();
}

void SqliteFixture::exec(const std::string &sql, const SqlRow &parameters)
{
    run(db_, sql, parameters);
}

void SqliteFixture::exec(const std::string &sql)
{
    char *error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    check(db_, rc, sql + " " + message);
}

long long SqliteFixture::insert(const std::string &table, const SqlRow &row)
{
    std::string sql = "INSERT INTO " + table + " VALUES(";
    for (size_t i = 0; i < row.size(); ++i)
        sql += i == 0 ? "?" : ",?";
    sql += ")";
    run(db_, sql, row);
    return sqlite3_last_insert_rowid(db_);
}

void SqliteFixture::erase(const std::string &table, long long rowid)
{
    exec("DELETE FROM " + table + " WHERE rowid=" + std::to_string(rowid));
}

void SqliteFixture::close()
{
    if (db_ && owned_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void writeSharedEmptyRootDb(const std::string &path, unsigned pageSize, const std::vector<TableDecl> &tables)
{
    SqliteFixture db(path, pageSize);
    db.exec(tables.front().sql);
    db.exec("PRAGMA writable_schema=ON");
    auto quoted = [](std::string text) {
        for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
            text.insert(at, 1, '\'');
        return "'" + text + "'";
    };
    for (size_t i = 1; i < tables.size(); ++i)
        db.exec("INSERT INTO sqlite_master VALUES ('table', " + quoted(tables[i].name) + ", " + quoted(tables[i].name)
                + ", (SELECT rootpage FROM sqlite_master WHERE name=" + quoted(tables.front().name) + "), "
                + quoted(tables[i].sql) + ")");
}

unsigned rootPageOf(const std::string &path, const std::string &table)
{
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), "open " + path);
    sqlite3_stmt *statement = nullptr;
    std::string sql = "SELECT rootpage FROM sqlite_master WHERE type='table' AND name='" + table + "'";
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), sql);
    check(db, sqlite3_step(statement), sql);
    unsigned root = static_cast<unsigned>(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return root;
}

std::vector<unsigned> queryPages(const std::string &path, const std::string &sql)
{
    std::vector<unsigned> pages;
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), "open " + path);
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), sql);
    while (sqlite3_step(statement) == SQLITE_ROW)
        pages.push_back(static_cast<unsigned>(sqlite3_column_int64(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return pages;
}

std::vector<unsigned> leavesInKeyOrder(const std::string &path, const std::string &table)
{
    return queryPages(path, "SELECT pageno FROM dbstat WHERE name = '" + table + "' AND pagetype = 'leaf' ORDER BY path");
}

std::map<unsigned, std::vector<unsigned>> liveCellOffsets(const std::string &path,
                                                          const std::string &table)
{
    unsigned root = rootPageOf(path, table);
    std::string file = readFile(path);
    unsigned pageSize = pageSizeOf(file);
    std::map<unsigned, std::vector<unsigned>> cells;
    collectLeafCells(file, pageSize, root, cells);
    return cells;
}

size_t rootChildPointerAt(const std::string &path, const std::string &table, unsigned child)
{
    const unsigned char INTERIOR = 0x05;
    const size_t CELL_COUNT = 3;
    const size_t RIGHT_CHILD = 8;
    const size_t CELL_POINTERS = 12;
    const unsigned root = rootPageOf(path, table);
    const std::string file = readFile(path);
    const size_t page = static_cast<size_t>(root - 1) * pageSizeOf(file);
    EXPECT_EQ(static_cast<unsigned char>(file[page]), INTERIOR) << table << " has an interior root";
    const unsigned cells = be16(file, page + CELL_COUNT);
    EXPECT_LE(child, cells);
    return child >= cells ? page + RIGHT_CHILD : page + be16(file, page + CELL_POINTERS + 2 * child);
}

unsigned freeLeafWithRows(const std::string &path)
{
    const size_t FIRST_TRUNK = 32;
    const size_t TRUNK_LEAF_COUNT = 4;
    const size_t TRUNK_LEAVES = 8;
    const size_t CELL_COUNT = 3;
    const unsigned char TABLE_LEAF = 0x0D;
    const std::string file = readFile(path);
    const unsigned pageSize = pageSizeOf(file);
    const size_t pages = file.size() / pageSize;
    for (unsigned trunk = be32(file, FIRST_TRUNK); trunk >= 1 && trunk <= pages;) {
        const size_t at = static_cast<size_t>(trunk - 1) * pageSize;
        const unsigned leaves = std::min<unsigned>(be32(file, at + TRUNK_LEAF_COUNT), (pageSize - TRUNK_LEAVES) / 4);
        for (unsigned i = 0; i < leaves; ++i) {
            const unsigned leaf = be32(file, at + TRUNK_LEAVES + 4 * i);
            const size_t leafAt = static_cast<size_t>(leaf - 1) * pageSize;
            if (leaf >= 2 && leaf <= pages && static_cast<unsigned char>(file[leafAt]) == TABLE_LEAF
                && be16(file, leafAt + CELL_COUNT) > 0)
                return leaf;
        }
        const unsigned next = be32(file, at);
        trunk = next == trunk ? 0 : next;
    }
    return 0;
}

std::vector<TreeDamage> treeDamages(const std::string &path, const std::string &table,
                                    const std::vector<std::pair<std::string, unsigned>> &strayTargets, int child)
{
    const unsigned PAST_THE_FILE = 0x00FFFFF0;
    const char TABLE_LEAF = '\x0d';
    const unsigned pageSize = pageSizeOf(readFile(path));
    auto pageAt = [pageSize](unsigned page) { return static_cast<size_t>(page - 1) * pageSize; };
    const bool chosen = child >= 0;
    const std::string named = chosen ? "child " + std::to_string(child) : "the second child";
    const size_t pointer = rootChildPointerAt(path, table, chosen ? static_cast<unsigned>(child) : 1);
    const std::vector<unsigned> leaves = leavesInKeyOrder(path, table);
    const unsigned leaf = chosen ? be32(readFile(path), pointer) : leaves[leaves.size() / 2];
    std::vector<TreeDamage> damages;
    for (const auto &target : strayTargets)
        damages.push_back({named + " names " + target.first, pointer, be32Bytes(target.second), true});
    damages.push_back({named + " names page 0", pointer, be32Bytes(0), false});
    damages.push_back({named + " names a page past the file", pointer, be32Bytes(PAST_THE_FILE), false});
    damages.push_back({"the root's type byte reads leaf", pageAt(rootPageOf(path, table)), std::string(1, TABLE_LEAF),
                       false});
    damages.push_back({std::string(chosen ? "its" : "the middle") + " leaf's header is zeroed", pageAt(leaf),
                       std::string(LEAF_HEADER_BYTES, '\0'), false});
    return damages;
}

TreeDamage rootHeaderZeroed(const std::string &path, const std::string &table)
{
    const unsigned root = rootPageOf(path, table);
    const size_t at = static_cast<size_t>(root - 1) * pageSizeOf(readFile(path)) + (root == 1 ? FILE_HEADER_BYTES : 0);
    return {"the root's header of " + table + " is zeroed", at, std::string(LEAF_HEADER_BYTES, '\0'), false};
}

TreeDamage firstDividerKeyBitCleared(const std::string &path, const std::string &table)
{
    const size_t CHILD_POINTER = 4;
    const std::string file = readFile(path);
    const size_t key = rootChildPointerAt(path, table, 0) + CHILD_POINTER;
    // The last byte of the key's varint holds its lowest bits.
    size_t last = key;
    while (static_cast<unsigned char>(file[last]) & 0x80)
        ++last;
    const unsigned char byte = static_cast<unsigned char>(file[last]);
    EXPECT_NE(byte, 0) << "the first divider key of " << table << " ends in a set bit";
    unsigned char highest = 0x40;
    while (highest != 0 && (byte & highest) == 0)
        highest >>= 1;
    return {"a bit of the first divider key of " + table + " is cleared", last,
            std::string(1, static_cast<char>(byte & ~highest)), true};
}

TreeDamage rootCellCountLowered(const std::string &path, const std::string &table)
{
    const size_t CELL_COUNT = 3;
    const unsigned root = rootPageOf(path, table);
    const std::string file = readFile(path);
    const size_t at = static_cast<size_t>(root - 1) * pageSizeOf(file) + CELL_COUNT;
    std::string count(2, '\0');
    putBe16(count, 0, be16(file, at) - 1);
    return {"the root's cell count of " + table + " is lowered by one", at, count, true};
}

TreeDamage schemaCutBefore(const std::string &path, const std::string &table)
{
    const size_t CELL_COUNT = 3;
    const size_t at = FILE_HEADER_BYTES + CELL_COUNT;
    const std::vector<unsigned> before = queryPages(
        path, "SELECT count(*) FROM sqlite_master WHERE rowid < (SELECT rowid FROM sqlite_master WHERE name='" + table
                  + "')");
    std::string count(2, '\0');
    putBe16(count, 0, before.front());
    return {"the schema's cell count ends before table " + table, at, count, true};
}

std::string damaged(std::string bytes, const TreeDamage &damage)
{
    bytes.replace(damage.at, damage.bytes.size(), damage.bytes);
    return bytes;
}

std::string withHeaderSize(std::string bytes, unsigned pages, bool stale)
{
    const size_t CHANGE_COUNTER = 24;
    const size_t DATABASE_SIZE = 28;
    const size_t VERSION_VALID_FOR = 92;
    putBe32(bytes, DATABASE_SIZE, pages);
    const std::string counter = bytes.substr(CHANGE_COUNTER, 4);
    bytes.replace(VERSION_VALID_FOR, counter.size(), counter);
    if (stale)
        bytes[VERSION_VALID_FOR + 3] = static_cast<char>(bytes[VERSION_VALID_FOR + 3] ^ 1);
    return bytes;
}

void pointRootLeafCell(const std::string &path, const std::string &table, unsigned cell, unsigned offset)
{
    const unsigned LEAF = 0x0D;
    const size_t CELL_POINTERS = 8;
    unsigned root = rootPageOf(path, table);
    std::string file = readFile(path);
    unsigned pageSize = pageSizeOf(file);
    size_t header = static_cast<size_t>(root - 1) * pageSize + (root == 1 ? 100 : 0);
    ASSERT_EQ(static_cast<unsigned char>(file[header]), LEAF) << table << " has more than a root leaf";
    ASSERT_LT(cell, be16(file, header + 3));
    putBe16(file, header + CELL_POINTERS + 2 * cell, offset);
    writeFile(path, file);
}

void aimRootPointersAtOneCell(const std::string &path, const std::string &table)
{
    const size_t LEAF_HEADER = 8;
    const size_t POINTER = 2;
    auto cells = liveCellOffsets(path, table);
    ASSERT_EQ(cells.size(), 1u) << table << " is a root leaf";
    std::string file = readFile(path);
    unsigned pageSize = pageSizeOf(file);
    size_t pointers = static_cast<size_t>(cells.begin()->first - 1) * pageSize + LEAF_HEADER;
    for (size_t i = 1; i < cells.begin()->second.size(); ++i)
        file.replace(pointers + POINTER * i, POINTER, file, pointers, POINTER);
    writeFile(path, file);
}

void zeroLastLeafCellPointers(const std::string &path, const std::string &table)
{
    const unsigned INTERIOR = 0x05;
    const unsigned LEAF = 0x0D;
    const size_t RIGHT_CHILD = 8;
    const size_t LEAF_POINTERS = 8;
    const unsigned root = rootPageOf(path, table);
    std::string file = readFile(path);
    const unsigned pageSize = pageSizeOf(file);
    const size_t pages = file.size() / pageSize;
    auto headerOf = [pageSize](unsigned page) {
        return static_cast<size_t>(page - 1) * pageSize + (page == 1 ? 100 : 0);
    };
    unsigned page = root;
    for (size_t depth = 0; depth < pages && static_cast<unsigned char>(file[headerOf(page)]) == INTERIOR; ++depth)
        page = be32(file, headerOf(page) + RIGHT_CHILD);
    ASSERT_NE(page, root) << table << " is one leaf";
    const size_t header = headerOf(page);
    ASSERT_EQ(static_cast<unsigned char>(file[header]), LEAF);
    ASSERT_EQ(be16(file, header + 1), 0u) << "the last leaf of " << table << " holds a freeblock";
    for (unsigned cell = 0; cell < be16(file, header + 3); ++cell)
        putBe16(file, header + LEAF_POINTERS + 2 * cell, 0);
    writeFile(path, file);
}

std::string withoutAffinity(std::string createTable, const std::string &column)
{
    const size_t name = declaredColumn(createTable, column);
    EXPECT_NE(name, std::string::npos) << column << " in " << createTable;
    if (name == std::string::npos)
        return createTable;
    const size_t type = createTable.find_first_not_of(' ', name + column.size());
    const size_t typeEnd = createTable.find_first_of(" ,)\t", type);
    return createTable.replace(type, typeEnd - type, "BLOB");
}

std::string recordTail(const SqlRow &row)
{
    std::string types;
    std::string body;
    for (size_t i = 0; i < row.size(); ++i) {
        unsigned long long serialType = 0;
        encode(row[i], serialType, body);
        if (i > 0)
            types += varint(serialType);
    }
    return types + body;
}

void putBe16(std::string &bytes, size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value);
}

void putBe32(std::string &bytes, size_t at, unsigned value)
{
    putBe16(bytes, at, value >> 16);
    putBe16(bytes, at + 2, value & 0xFFFF);
}

unsigned be32At(const std::string &bytes, size_t at)
{
    unsigned value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

std::string be32Bytes(unsigned value)
{
    std::string bytes(4, '\0');
    putBe32(bytes, 0, value);
    return bytes;
}

std::string sqliteImage(unsigned pages, unsigned pageSize)
{
    std::string bytes(std::max<size_t>(100, static_cast<size_t>(pages) * pageSize), '\0');
    std::memcpy(&bytes[0], "SQLite format 3", 16);
    putBe16(bytes, 16, pageSize == 65536 ? 1 : pageSize);
    bytes[18] = bytes[19] = 1;
    bytes[21] = 64;
    bytes[22] = bytes[23] = 32;
    putBe32(bytes, 28, pages);
    putBe32(bytes, 44, 4);
    putBe32(bytes, 56, 1);
    return bytes;
}

std::string patternText(size_t n, unsigned seed)
{
    std::string text;
    text.reserve(n);
    unsigned state = seed * 2654435761u + 1;
    while (text.size() < n) {
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

} // namespace testsupport
