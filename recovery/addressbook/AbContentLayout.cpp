#include "addressbook/AbContentLayout.h"

#include "carve/BtreePage.h"
#include "carve/Database.h"
#include "carve/SchemaRows.h"
#include "carve/StateTrees.h"
#include "carve/SqliteFacility.h"
#include "carve/UsableSize.h"
#include "common/Incident.h"
#include "common/StringFacility.h"
#include "schema/SqliteDeclaration.h"

#include <algorithm>
#include <map>
#include <utility>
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
// The place in the primary key of its first column; the content table's key
// is docid alone.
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

// The built-in layouts, the usual one first.
const Names *const LAYOUTS[] = {&IOS14_COLUMNS, &IOS15_COLUMNS, &IOS7_COLUMNS};

using Column = schema::DeclaredColumn;

// The key and the content columns of a layout, as the module names them.
Names columnNames(const Names &contentNames)
{
    Names names{KEY_COLUMN};
    for (size_t i = 0; i < contentNames.size(); ++i)
        names.push_back("c" + std::to_string(i) + contentNames[i]);
    return names;
}

// The columns under the names of the built-in layout of their count: a name
// that one damaged byte made of one of its content columns' (a blank before
// a quoted name become a letter, which SQLite reads as the name and the
// quoted name as its type, say) is read as that column's, of no type, as
// the module declares it.
std::vector<Column> withLayoutNames(std::vector<Column> columns)
{
    const auto layout = std::find_if(std::begin(LAYOUTS), std::end(LAYOUTS),
                                     [&columns](const Names *names) { return names->size() + 1 == columns.size(); });
    if (layout == std::end(LAYOUTS))
        return columns;
    const Names wanted = columnNames(**layout);
    Names names;
    Names types;
    for (const Column &column : columns) {
        names.push_back(column.name);
        types.push_back(column.type);
    }
    const std::vector<size_t> places = schema::SqliteDeclaration::placesOf(names, wanted, types);
    // From 1: the key keeps its type.
    for (size_t i = 1; i < wanted.size(); ++i) {
        if (places[i] != schema::SqliteDeclaration::NOT_DECLARED && columns[places[i]].name != wanted[i])
            columns[places[i]] = {wanted[i], "", 0};
    }
    return columns;
}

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
std::unique_ptr<schema::Table> declared(std::vector<Column> columns)
{
    if (columns.empty() || columns.size() > MAX_OWN_COLUMNS)
        return nullptr;
    columns = withLayoutNames(std::move(columns));
    std::string declaration = "CREATE TABLE " + std::string(AbContentLayout::TABLE_NAME) + " (";
    Names names;
    for (const Column &column : columns) {
        declaration += (names.empty() ? "" : ", ") + column.name + " " + (column.type.empty() ? "TEXT" : column.type);
        if (column.keyPlace == FIRST_KEY_COLUMN)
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

// Of a tally of records by their number of values, those of so many values.
unsigned recordsOf(const std::map<unsigned, unsigned> &counts, unsigned values)
{
    const auto found = counts.find(values);
    return found == counts.end() ? 0u : found->second;
}

// Those of a layout's values, its key, docid, among them.
unsigned recordsOf(const std::map<unsigned, unsigned> &counts, const Names *layout)
{
    return recordsOf(counts, static_cast<unsigned>(layout->size()) + 1);
}

std::unique_ptr<schema::Table> builtInLayout(const Names &contentNames)
{
    std::vector<Column> columns{{KEY_COLUMN, "INTEGER", FIRST_KEY_COLUMN}};
    const Names names = columnNames(contentNames);
    for (auto name = names.begin() + 1; name != names.end(); ++name)
        columns.push_back({*name, "", 0});
    return declared(columns);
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
    // A declaration of a column count no record has, where records of a
    // built-in layout's count are there, is a damaged one (two columns
    // merged by a damaged comma, say): the records are read in their own.
    const ValueCounts counts = valueCounts(database);
    std::unique_ptr<schema::Table> table = sqliteRead(path, walPath);
    if (!table || !fits(*table, counts))
        table = schemaPages(database);
    return table && fits(*table, counts) ? std::move(table) : builtIn(counts);
}

std::unique_ptr<schema::Table> AbContentLayout::sqliteRead(const std::string &path, const std::string &walPath)
{
    Incident incident;
    const auto db = Database::connect(path, walPath, incident);
    return db ? declared(schema::SqliteDeclaration::columnsOf(db.get(), TABLE_NAME, MAX_OWN_COLUMNS)) : nullptr;
}

std::unique_ptr<schema::Table> AbContentLayout::schemaPages(Database &database)
{
    Incident incident;
    // The image's schema, else that of the log's states: the table may live
    // only in a log SQLite does not read.
    for (const auto &rows : {SchemaRows::read(database, incident), StateTrees::newestTables(database)}) {
        for (const SchemaRow &row : rows) {
            if (row.type != "table" || !common::StringFacility::caseInsensitiveCompare(row.name, TABLE_NAME))
                continue;
            schema::Declaration own;
            return schema::SqliteDeclaration::of(row.sql, own) && own.columns.size() <= MAX_OWN_COLUMNS
                ? declared(own.columns)
                : nullptr;
        }
    }
    return nullptr;
}

AbContentLayout::ValueCounts AbContentLayout::valueCounts(Database &database)
{
    ValueCounts cellsOf;
    Incident incident;
    const std::shared_ptr<char> data = database.getData(incident);
    const unsigned pageSize = database.getPageSize();
    const unsigned usable = UsableSize::of(database);
    // The image's pages and the superseded versions after them.
    const unsigned versions = database.getPages() + database.getSupersededPages();
    for (unsigned n = 1; data && n <= versions; ++n) {
        const char *page = data.get() + static_cast<size_t>(n - 1) * pageSize;
        const unsigned number =
            n <= database.getPages() ? n : database.getSupersededPageNumber(n - database.getPages() - 1);
        const unsigned at = headerOffset(number);
        if (static_cast<uint8_t>(page[at]) != TABLE_LEAF)
            continue;
        const unsigned pointers = at + LEAF_HEADER;
        const unsigned cells = std::min(readBe16At(page, at + CELL_COUNT), (usable - pointers) / CELL_POINTER_BYTES);
        for (unsigned i = 0; i < cells; ++i) {
            const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usable);
            ++cellsOf[valuesOf(reinterpret_cast<const unsigned char *>(page), start, pageSize)];
        }
    }
    return cellsOf;
}

bool AbContentLayout::fits(const schema::Table &table, const ValueCounts &counts)
{
    return recordsOf(counts, table.getFieldNum()) > 0
        || std::none_of(std::begin(LAYOUTS), std::end(LAYOUTS),
                        [&](const Names *layout) { return recordsOf(counts, layout) > 0; });
}

std::unique_ptr<schema::Table> AbContentLayout::builtIn(const ValueCounts &counts)
{
    // The layout of the most records, the key among their values; of
    // layouts no record has, the usual one.
    const Names *best = LAYOUTS[0];
    for (const Names *layout : LAYOUTS) {
        if (recordsOf(counts, layout) > recordsOf(counts, best))
            best = layout;
    }
    return builtInLayout(*best);
}

} // namespace iab
} // namespace sqlite
} // namespace quelt
