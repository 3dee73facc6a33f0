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

// A database of a backup as its reader reads it: the stored file, and the
// stored log that SQLite keeps beside it in write-ahead-log mode. An empty
// path: the backup holds none.
struct stored_database {
    std::string path;
    std::string wal_path;
};

// One database of a backup, read with its log as SQLite reads the pair, and
// closed with this object. Nothing is written beside either: the file is
// opened read-only and immutable, or, where the log gives pages, SQLite reads
// the page image in memory. An empty path means the file is not in the
// backup. A reader of several steps opens its database once.
class backup_database {
public:
    explicit backup_database(const stored_database &file);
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
    // What is said of the log where SQLite does not read all of it (frames
    // past its last valid commit, a log it refuses), naming the log; nothing
    // where there is no log or SQLite reads it whole.
    const std::optional<std::string> &log_failure() const { return log_failure_; }
    // The connection, for a reader's queries of its own; null when the file
    // is missing or cannot be opened, which open_failure then says.
    void *handle() const;
    const std::string &open_failure() const { return open_failure_; }

private:
    bool missing_;
    std::optional<std::string> log_failure_;
    std::string open_failure_;
    std::unique_ptr<quelt::sqlite::baseapi::SqliteConnection> db_;
};

// Whether the database opens and holds a table whose name matches the GLOB
// pattern; false for an empty path.
bool database_holds_table(const stored_database &file, const std::string &pattern);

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
