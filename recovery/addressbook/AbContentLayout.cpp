#include "addressbook/AbContentLayout.h"

#include "carve/BtreePage.h"
#include "carve/Database.h"
#include "carve/SchemaRows.h"
#include "carve/SqliteFacility.h"
#include "carve/UsableSize.h"
#include "common/Incident.h"
#include "common/StringFacility.h"
#include "sqlite/ColValue.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"

#include <algorithm>
#include <map>
#include <vector>

namespace quelt {
namespace sqlite {
namespace iab {

using common::Incident;
using namespace btree;

const char *const AbContentLayout::TABLE_NAME = "ABPersonFullTextSearch_content";

namespace {

using Names = std::vector<std::string>;

// Far more than any address book declares; a longer list is not one.
const unsigned MAX_OWN_COLUMNS = 256;
// table_info's pk of the first key column; the content table's key is docid alone.
const long long FIRST_KEY_COLUMN = 1;
const char *const KEY_COLUMN = "docid";

// The full-text columns of each iOS version, in order: each is the content
// column c<position><name>.
const Names IOS7_COLUMNS = {"First",       "Last",     "Middle",   "FirstPhonetic", "MiddlePhonetic", "LastPhonetic",
                            "Organization", "Department", "Note",   "Birthday",      "JobTitle",       "Nickname",
                            "Prefix",      "Suffix",   "DisplayName", "Phone",       "Email",          "Address",
                            "SocialProfile", "URL",    "RelatedNames", "IM",         "Date"};
const Names IOS14_COLUMNS = [] {
    Names columns = IOS7_COLUMNS;
    columns.push_back("SupplementalCompositeNameTerms");
    return columns;
}();
const Names IOS15_COLUMNS = [] {
    Names columns = IOS14_COLUMNS;
    columns.insert(std::find(columns.begin(), columns.end(), "Organization") + 1, "OrganizationPhonetic");
    return columns;
}();

// One column of a declaration: its name, its type ("" for none) and
// whether it is the key.
struct Column {
    std::string name;
    std::string type;
    bool key;
};

Names namesOf(const schema::Table &table)
{
    Names names;
    Incident incident;
    for (uint32_t i = 0; i < table.getFieldNum(); ++i)
        names.push_back(table.getFieldByFieldIndex(i, incident).getFieldName());
    return names;
}

// The content table of these columns. The full-text module declares its
// content columns without a type: they are typed TEXT, so that records are
// carved alike whatever the layout. Null where a name is no plain
// identifier, which could read as more than one column.
std::unique_ptr<schema::Table> declared(const std::vector<Column> &columns)
{
    if (columns.empty() || columns.size() > MAX_OWN_COLUMNS)
        return nullptr;
    std::string declaration = "CREATE TABLE " + std::string(AbContentLayout::TABLE_NAME) + " (";
    Names names;
    for (const Column &column : columns) {
        declaration += (names.empty() ? "" : ", ") + column.name + " " + (column.type.empty() ? "TEXT" : column.type);
        if (column.key)
            declaration += " PRIMARY KEY";
        names.push_back(column.name);
    }
    Incident incident;
    std::unique_ptr<schema::Table> table(schema::Table::parse(declaration + ");", incident));
    const Names parsed = table ? namesOf(*table) : Names();
    if (!table || !incident.succeeded() || !table->check() || parsed.size() != names.size()
        || !std::equal(parsed.begin(), parsed.end(), names.begin(), common::StringFacility::caseInsensitiveCompare))
        return nullptr;
    return table;
}

std::unique_ptr<schema::Table> builtInLayout(const Names &contentNames)
{
    std::vector<Column> columns{{KEY_COLUMN, "INTEGER", true}};
    for (size_t i = 0; i < contentNames.size(); ++i)
        columns.push_back({"c" + std::to_string(i) + contentNames[i], "", false});
    return declared(columns);
}

std::string textOf(const std::shared_ptr<baseapi::ColValue> &cell)
{
    return cell && cell->isText() ? cell->getTextValue() : "";
}

// How many values the record of a table leaf cell has: the serial types of
// its header; 0 where the cell does not read.
unsigned valuesOf(const unsigned char *page, unsigned start, unsigned pageSize)
{
    long long value = 0;
    unsigned bytes = 0;
    unsigned at = start;
    for (int varint = 0; varint < 2; ++varint) { // the payload size, the rowid
        if (at >= pageSize || !SqliteFacility::decodeVarint(page + at, pageSize - at, value, bytes))
            return 0;
        at += bytes;
    }
    long long headerSize = 0;
    if (at >= pageSize || !SqliteFacility::decodeVarint(page + at, pageSize - at, headerSize, bytes) || headerSize < 1
        || at + static_cast<unsigned long long>(headerSize) > pageSize)
        return 0;
    const unsigned end = at + static_cast<unsigned>(headerSize);
    unsigned values = 0;
    for (at += bytes; at < end; ++values) {
        if (!SqliteFacility::decodeVarint(page + at, end - at, value, bytes))
            return 0;
        at += bytes;
    }
    return values;
}

} // namespace

std::unique_ptr<schema::Table> AbContentLayout::of(const std::string &path, const std::string &walPath,
                                                   Database &database)
{
    std::unique_ptr<schema::Table> table = sqliteRead(path, walPath);
    if (!table)
        table = schemaPages(database);
    return table ? std::move(table) : builtIn(database);
}

std::unique_ptr<schema::Table> AbContentLayout::sqliteRead(const std::string &path, const std::string &walPath)
{
    Incident incident;
    baseapi::ResultSet info;
    {
        const auto db = Database::connect(path, walPath, incident);
        if (!db)
            return nullptr;
        baseapi::SqliteAssistant::query(db.get(), MAX_OWN_COLUMNS + 1,
                                        "PRAGMA table_info('" + std::string(TABLE_NAME) + "')", info, incident);
    }
    if (!incident.succeeded())
        return nullptr;
    std::vector<Column> columns;
    for (unsigned i = 0; i < info.getRowsNum(); ++i) {
        const auto key = info.getValue(i, "pk");
        columns.push_back({textOf(info.getValue(i, "name")), textOf(info.getValue(i, "type")),
                           key && key->isInteger() && key->getIntegerValue() == FIRST_KEY_COLUMN});
    }
    return declared(columns);
}

std::unique_ptr<schema::Table> AbContentLayout::schemaPages(Database &database)
{
    Incident incident;
    for (const SchemaRow &row : SchemaRows::read(database, incident)) {
        if (row.type != "table" || !common::StringFacility::caseInsensitiveCompare(row.name, TABLE_NAME))
            continue;
        std::unique_ptr<schema::Table> own(schema::Table::parse(row.sql, incident));
        if (!own || !incident.succeeded())
            return nullptr;
        std::vector<Column> columns;
        for (uint32_t i = 0; i < own->getFieldNum(); ++i) {
            const schema::Field &field = own->getFieldByFieldIndex(i, incident);
            columns.push_back({field.getFieldName(), field.getDeclaredTypeText(), field.isPrimaryKey()});
        }
        return declared(columns);
    }
    return nullptr;
}

std::unique_ptr<schema::Table> AbContentLayout::builtIn(Database &database)
{
    const Names *const layouts[] = {&IOS14_COLUMNS, &IOS15_COLUMNS, &IOS7_COLUMNS};
    std::map<unsigned, unsigned> cellsOf; // by the values of their records
    Incident incident;
    const std::shared_ptr<char> data = database.getData(incident);
    const unsigned pageSize = database.getPageSize();
    const unsigned usable = UsableSize::of(database);
    for (unsigned n = 1; data && n <= database.getPages(); ++n) {
        const char *page = data.get() + static_cast<size_t>(n - 1) * pageSize;
        const unsigned at = headerOffset(n);
        if (static_cast<uint8_t>(page[at]) != TABLE_LEAF)
            continue;
        const unsigned pointers = at + LEAF_HEADER;
        const unsigned cells = std::min(readBe16At(page, at + CELL_COUNT), (usable - pointers) / CELL_POINTER_BYTES);
        for (unsigned i = 0; i < cells; ++i) {
            const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usable);
            ++cellsOf[valuesOf(reinterpret_cast<const unsigned char *>(page), start, pageSize)];
        }
    }
    // The layout of the most records, the key among their values; of
    // layouts no record has, the usual one.
    const Names *best = layouts[0];
    for (const Names *layout : layouts) {
        if (cellsOf[static_cast<unsigned>(layout->size()) + 1] > cellsOf[static_cast<unsigned>(best->size()) + 1])
            best = layout;
    }
    return builtInLayout(*best);
}

} // namespace iab
} // namespace sqlite
} // namespace quelt
