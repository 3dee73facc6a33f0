#ifndef QUELT_SQLITE_SCHEMA_SQLITEDECLARATION_H
#define QUELT_SQLITE_SCHEMA_SQLITEDECLARATION_H

#include <cstddef>
#include <string>
#include <vector>

#include "sqlite/SqliteConnection.h"

struct sqlite3;

namespace quelt {
namespace sqlite {
namespace schema {

// One column of a table as SQLite declares it (PRAGMA table_info): its
// name, its declared type ("" for none, as the full-text module's content
// columns have) and its place in the primary key (0: none, else from 1).
struct DeclaredColumn {
    std::string name;
    std::string type;
    long long keyPlace = 0;
};

// A table as SQLite takes its CREATE TABLE text.
struct Declaration {
    std::string table;
    std::vector<DeclaredColumn> columns;
};

// What SQLite itself takes a table's declaration for. The carver's own
// parser holds to the phone's usual forms; a schema read from pages may
// hold any form SQLite accepts, typeless columns among them.
class SqliteDeclaration {
public:
    // The columns of a table on an open connection, up to maxColumns; none
    // where SQLite cannot read them or there are more.
    static std::vector<DeclaredColumn> columnsOf(sqlite3 *db, const std::string &table, unsigned maxColumns);
    // The table a CREATE TABLE text declares, as SQLite reads it from a
    // schema. The text, of a file being read, is run on a private database
    // in memory that allows nothing but the creation of one table: no
    // query, no function call, no pragma. False where SQLite does not take
    // it for one table.
    static bool of(const std::string &createTableText, Declaration &declaration);
    // A private database in memory on which nothing may run but the
    // creation of one table.
    static baseapi::SqliteConnection creationOnly();

    // Whether a declared name is one that one damaged byte made of a wanted
    // one: one byte changed, or one more or one fewer at its start or end (a
    // blank beside it taken into it, or its first or last letter become a
    // blank), ASCII case aside.
    static bool oneDamagedByteFrom(const std::string &declared, const std::string &wanted);

    // Whether a declared name and type are what one damaged byte made of a
    // wanted name: a letter within it become a blank, so that SQLite reads
    // the name cut there and the rest of it as the start of the type; or,
    // the name quoted, the blank before it become a letter, so that SQLite
    // reads that letter as the name and the quoted name as the type.
    static bool cutByOneByte(const std::string &declared, const std::string &type, const std::string &wanted);

    static constexpr size_t NOT_DECLARED = static_cast<size_t>(-1);
    // Where among the declared names each wanted one is: its own name (case
    // aside), else the one declared name, none of the wanted, that one
    // damaged byte made of it (one byte changed, or one more or fewer at its
    // start or end, where a blank beside it was taken into it or a letter
    // became a blank, or, where the declared types are given, cut by a
    // letter become a blank), which SQLite reads under that name;
    // NOT_DECLARED where neither is.
    static std::vector<size_t> placesOf(const std::vector<std::string> &declared,
                                        const std::vector<std::string> &wanted,
                                        const std::vector<std::string> &declaredTypes = {});
    // The names a table on an open connection declares the wanted columns
    // under, by placesOf; the wanted name itself where it declares none.
    static std::vector<std::string> namesOf(sqlite3 *db, const std::string &table,
                                            const std::vector<std::string> &wanted);
    // A name as SQL text: in double quotes, those inside it doubled.
    static std::string quoted(const std::string &name);
};

} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
