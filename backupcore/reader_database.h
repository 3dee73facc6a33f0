#ifndef LOOMFIX_BACKUP_READER_DATABASE_H
#define LOOMFIX_BACKUP_READER_DATABASE_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace quelt {
namespace sqlite {
namespace baseapi {
class ColValue;
class ResultSet;
class SqliteConnection;
} // namespace baseapi
} // namespace sqlite
} // namespace quelt

namespace commom {
namespace details {

// The most rows that one query of a backup's database yields.
const unsigned int MAX_ROWS = 1000000;

// What a reader reports when its database cannot be read.
struct database_failure_texts {
    std::string missing;    // the file is not in the backup folder
    std::string open_fail;  // SQLite cannot open it
    std::string query_fail; // no query succeeded; empty: the last query's failure
};

// One database of a backup, opened read-only and immutable so that nothing is
// written beside it, and closed with this object. An empty path means the file
// is not in the backup. A reader of several steps opens its database once.
class backup_database {
public:
    explicit backup_database(const std::string &path);
    ~backup_database();
    backup_database(const backup_database &) = delete;
    backup_database &operator=(const backup_database &) = delete;

    // The rows of the first of the queries that succeeds; gives the text to
    // report when the rows cannot be read.
    std::optional<std::string> read(const std::vector<std::string> &queries, const database_failure_texts &texts,
                                    quelt::sqlite::baseapi::ResultSet &rows) const;
    // The column names of a table, in order; empty when the database or the
    // table cannot be read. Phones of different versions add columns.
    std::vector<std::string> columns(const std::string &table) const;
    // Whether the database opens and holds a table whose name matches the
    // GLOB pattern (a text of ours, without quotes).
    bool holds_table(const std::string &pattern) const;

private:
    bool missing_;
    std::unique_ptr<quelt::sqlite::baseapi::SqliteConnection> db_;
};

// The rows of the database at path, read once through a backup_database.
std::optional<std::string> read_backup_database(const std::string &path, const std::vector<std::string> &queries,
                                                const database_failure_texts &texts,
                                                quelt::sqlite::baseapi::ResultSet &rows);

// Whether the database at path opens and holds a table whose name matches
// the GLOB pattern; false for an empty path.
bool database_holds_table(const std::string &path, const std::string &pattern);

// A text cell as UTF-8; any other cell gives an empty text.
QString text_of(const quelt::sqlite::baseapi::ColValue &cell);

// Time text of an Apple time cell. Apple stores whole seconds as INTEGER in
// columns of numeric affinity, so both number types count; a NULL, text or
// blob cell has no date and gives an empty text. A floating time is shown as
// stored, in no zone.
QString time_text_of(const quelt::sqlite::baseapi::ColValue &cell, bool floating = false);

} // namespace details
} // namespace commom

#endif
