#ifndef QUELT_SQLITE_SCHEMAROWS_H
#define QUELT_SQLITE_SCHEMAROWS_H

#include "carve/BtreePage.h"
#include "common/Incident.h"

#include <functional>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {

class Database;

// One row of a database's schema table, as the raw pages give it:
//
//    type       text: "table", "index", "view" or "trigger"
//    name       text: the object's name
//    tbl_name   text: the table it belongs to
//    rootpage   integer: its b-tree's root page (0 for views and triggers)
//    sql        text: the CREATE statement
struct SchemaRow {
    std::string type;
    std::string name;
    unsigned root = 0;
    unsigned page = 0; // the schema leaf it lies on
    unsigned recordAt = 0; // where its record begins on that page
    // Where its sql text lies on its page (0 bytes: not there whole).
    unsigned sqlAt = 0;
    unsigned sqlBytes = 0;
    std::string sql;
    // Whether its record's header adds up; else its values were taken where
    // they hold, past one damaged serial type or header size.
    bool headerHolds = true;
};

// The schema rows that the raw pages of a database file hold, for a reader
// whose SQLite connection cannot read them all: a schema damaged so that
// SQLite finds it malformed, or misses rows of it without a word.
class SchemaRows {
public:
    // The schema table's columns: type, name, tbl_name, rootpage, sql.
    static constexpr unsigned COLUMNS = 5;
    // What a cell of a schema leaf holds: no schema row, a row of a root
    // page up to `pages` (a table's or an index's; a table's past `pages`,
    // 1 or 0 too where the row holds by its values, and one below 0, read
    // as 0, no page), or a row of none (root
    // 0: a view, a trigger, a virtual table), which no reader carves.
    enum Holds { NO_ROW, ROOTED_ROW, ROOTLESS_ROW };
    // The row that a cell that starts at `start` holds; row receives a
    // rooted one. strict: a row must hold by its values too (its type, a
    // table's name equal to its tbl_name, CREATE text that names it).
    static Holds rowOf(const char *page, unsigned start, unsigned usableSize, unsigned pages, SchemaRow &row,
                       bool strict = false);
    // The name of a table whose schema row names it twice (name and
    // tbl_name) and its CREATE TABLE text once: the name that two of them
    // give as they are, else the name column's. One damaged byte changes
    // one of the three.
    static std::string tableNameOf(const std::string &name, const std::string &tableName, const std::string &sql);
    // The row of a record that starts at `start`. payload: the record's size
    // as its cell gives it where the record lies whole on the page, else 0.
    static Holds recordOf(const char *page, unsigned start, unsigned usableSize, unsigned pages, SchemaRow &row,
                          unsigned long long payload = 0, bool strict = false);

    // The schema tree walked from page 1, its cells as the page walk reads
    // them; where that walk meets a page of no table type, a child past the
    // file, a page twice or a cell of no schema row, every other page of the
    // file that isFree does not name is read as a schema leaf too (unless
    // scan is false: then damaged receives whether it would be). Rows of
    // one name are taken once, the walk's first. pageAt gives a page's
    // bytes, null where they cannot be read.
    using PageSource = std::function<const char *(unsigned pageNumber)>;
    static std::vector<SchemaRow> walk(unsigned pages, unsigned usableSize, const PageSource &pageAt,
                                       const std::function<bool(unsigned pageNumber)> &isFree, bool scan = true,
                                       bool *damaged = nullptr);
    // The same of a database file: its schema pages read one by one, and the
    // whole file where the schema is damaged. incident: the file's failure
    // to read.
    static std::vector<SchemaRow> read(Database &database, common::Incident &incident);
};

} // namespace sqlite
} // namespace quelt

#endif
