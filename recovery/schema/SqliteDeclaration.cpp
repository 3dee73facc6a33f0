#include "schema/SqliteDeclaration.h"

#include "common/Incident.h"
#include "common/StringFacility.h"
#include "sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quelt {
namespace sqlite {
namespace schema {

namespace {

const char *const MAIN_SCHEMA = "main";
const char *const SEQUENCE_TABLE = "sqlite_sequence";

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepared(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return Statement(statement, &sqlite3_finalize);
}

std::string textAt(sqlite3_stmt *statement, int column)
{
    const unsigned char *text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char *>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// What creating one table asks of the database: its creation and that of
// the indexes its UNIQUE and PRIMARY KEY constraints make, and the inserts,
// updates and reads of their rows in the main schema table.
int onlyTheCreation(void *, int action, const char *, const char *, const char *schema, const char *)
{
    const bool creating = action == SQLITE_CREATE_TABLE || action == SQLITE_CREATE_INDEX || action == SQLITE_INSERT
        || action == SQLITE_UPDATE || action == SQLITE_READ;
    return creating && schema && std::strcmp(schema, MAIN_SCHEMA) == 0 ? SQLITE_OK : SQLITE_DENY;
}

} // namespace

bool SqliteDeclaration::oneDamagedByteFrom(const std::string &declared, const std::string &wanted)
{
    using common::StringFacility;
    if (StringFacility::withinOneByte(declared, wanted))
        return true;
    const std::string &longer = declared.size() > wanted.size() ? declared : wanted;
    const std::string &shorter = declared.size() > wanted.size() ? wanted : declared;
    return !shorter.empty() && longer.size() == shorter.size() + 1
        && (StringFacility::caseInsensitiveCompare(longer.substr(1), shorter)
            || StringFacility::caseInsensitiveCompare(longer.substr(0, shorter.size()), shorter));
}

bool SqliteDeclaration::cutByOneByte(const std::string &declared, const std::string &type, const std::string &wanted)
{
    using common::StringFacility;
    // The damaged byte alone, and the quoted name.
    if (declared.size() == 1 && type.size() >= wanted.size()
        && StringFacility::caseInsensitiveCompare(type.substr(0, wanted.size()), wanted)
        && (type.size() == wanted.size() || type[wanted.size()] == ' '))
        return true;
    // The name, the damaged byte, and the rest of the name.
    if (declared.empty() || wanted.size() < declared.size() + 2 || type.size() < wanted.size() - declared.size() - 1)
        return false;
    const size_t rest = declared.size() + 1;
    return StringFacility::caseInsensitiveCompare(wanted.substr(0, declared.size()), declared)
        && StringFacility::caseInsensitiveCompare(type.substr(0, wanted.size() - rest), wanted.substr(rest));
}

std::vector<DeclaredColumn> SqliteDeclaration::columnsOf(sqlite3 *db, const std::string &table, unsigned maxColumns)
{
    std::vector<DeclaredColumn> columns;
    const Statement info = prepared(db, "SELECT name, type, pk FROM main.pragma_table_info(?1)");
    if (!info || sqlite3_bind_text(info.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
        return columns;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
        if (columns.size() == maxColumns)
            return {};
        columns.push_back({textAt(info.get(), 0), textAt(info.get(), 1), sqlite3_column_int64(info.get(), 2)});
    }
    return step == SQLITE_DONE ? columns : std::vector<DeclaredColumn>();
}

baseapi::SqliteConnection SqliteDeclaration::creationOnly()
{
    common::Incident incident;
    baseapi::SqliteConnection db = baseapi::SqliteConnection::openReadWrite(":memory:", incident);
    if (!db)
        return db;
    // A schema's own names (sqlite_stat1 and the like) are declared as its
    // read takes them.
    int written = 0;
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, &written);
    sqlite3_set_authorizer(db.get(), onlyTheCreation, nullptr);
    return db;
}

bool SqliteDeclaration::of(const std::string &createTableText, Declaration &declaration)
{
    const baseapi::SqliteConnection db = creationOnly();
    if (!db)
        return false;
    const char *tail = nullptr;
    sqlite3_stmt *raw = nullptr;
    const int prepare = sqlite3_prepare_v2(db.get(), createTableText.data(), static_cast<int>(createTableText.size()),
                                           &raw, &tail);
    const Statement create(raw, &sqlite3_finalize);
    const bool alone = tail && std::string(tail).find_first_not_of(" \t\n\f\r;") == std::string::npos;
    if (prepare != SQLITE_OK || !create || !alone || sqlite3_step(create.get()) != SQLITE_DONE)
        return false;
    sqlite3_set_authorizer(db.get(), nullptr, nullptr);
    // The table declared, and the sqlite_sequence that AUTOINCREMENT makes
    // beside it; sqlite_sequence's own declaration declares it alone.
    const Statement tables = prepared(db.get(), "SELECT name FROM main.sqlite_master WHERE type = 'table' "
                                                "ORDER BY name = 'sqlite_sequence'");
    if (!tables || sqlite3_step(tables.get()) != SQLITE_ROW)
        return false;
    Declaration read;
    read.table = textAt(tables.get(), 0);
    int next = sqlite3_step(tables.get());
    if (next == SQLITE_ROW && textAt(tables.get(), 0) == SEQUENCE_TABLE)
        next = sqlite3_step(tables.get());
    if (next != SQLITE_DONE)
        return false;
    read.columns =
        columnsOf(db.get(), read.table, static_cast<unsigned>(sqlite3_limit(db.get(), SQLITE_LIMIT_COLUMN, -1)));
    if (read.columns.empty())
        return false;
    declaration = std::move(read);
    return true;
}

std::vector<size_t> SqliteDeclaration::placesOf(const std::vector<std::string> &declared,
                                                const std::vector<std::string> &wanted,
                                                const std::vector<std::string> &declaredTypes)
{
    using common::StringFacility;
    auto findIn = [](const std::vector<std::string> &names, const std::string &name) {
        return std::find_if(names.begin(), names.end(), [&name](const std::string &other) {
            return StringFacility::caseInsensitiveCompare(name, other);
        }) - names.begin();
    };
    std::vector<size_t> places(wanted.size(), NOT_DECLARED);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const size_t own = static_cast<size_t>(findIn(declared, wanted[i]));
        if (own < declared.size()) {
            places[i] = own;
            continue;
        }
        for (size_t at = 0; at < declared.size(); ++at) {
            const bool cut = at < declaredTypes.size() && cutByOneByte(declared[at], declaredTypes[at], wanted[i]);
            if (static_cast<size_t>(findIn(wanted, declared[at])) < wanted.size()
                || !(cut || oneDamagedByteFrom(declared[at], wanted[i])))
                continue;
            if (places[i] != NOT_DECLARED) {
                places[i] = NOT_DECLARED;
                break;
            }
            places[i] = at;
        }
    }
    return places;
}

std::vector<std::string> SqliteDeclaration::namesOf(sqlite3 *db, const std::string &table,
                                                    const std::vector<std::string> &wanted)
{
    std::vector<std::string> declared;
    std::vector<std::string> types;
    for (const DeclaredColumn &column :
         columnsOf(db, table, static_cast<unsigned>(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1)))) {
        declared.push_back(column.name);
        types.push_back(column.type);
    }
    const std::vector<size_t> places = placesOf(declared, wanted, types);
    std::vector<std::string> names = wanted;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (places[i] != NOT_DECLARED)
            names[i] = declared[places[i]];
    }
    return names;
}

std::string SqliteDeclaration::quoted(const std::string &name)
{
    std::string text = "\"";
    for (char c : name)
        text += c == '"' ? std::string(2, c) : std::string(1, c);
    return text + "\"";
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
