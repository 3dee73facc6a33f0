#ifndef LOOMFIX_BACKUP_MANIFEST_ROWS_H
#define LOOMFIX_BACKUP_MANIFEST_ROWS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reader_database.h"

namespace commom {
namespace details {

// Whether a row's stored file (absolute path) is one its reader can read:
// for a database, that it opens and holds the reader's table.
using payload_test = std::function<bool(const std::string &storedPath)>;

// Which of several manifest rows of one file (one domain and path) its reader
// reads. A phone lists each of its files once, under the SHA-1 of the domain,
// "-" and the path; further rows are left over or planted, and the first of
// them in fileID order may hold anything. Taken is the row whose stored file
// passes the test (of several, the one named by the hash, else the first),
// else the row named by the hash, else the first whose file is stored, else
// the first. fileIds: the rows in fileID order, at least one; a single row is
// taken without a test.
std::string choose_file_row(const std::string &dir, const std::string &domain, const std::string &path,
                            const std::vector<std::string> &fileIds, const payload_test &readable);

// The log SQLite keeps beside a database in write-ahead-log mode lies at the
// database's path with this appended; the backup stores it as a file of its
// own, in the same domain.
const char *const LOG_SUFFIX = "-wal";

// The rows (fileIDs) of a database and of its log that its reader reads;
// an empty log: the manifest lists none.
struct database_rows {
    std::string database;
    std::string log;
};

// Whether a database, read with its log, is one its reader can read.
using database_test = std::function<bool(const stored_database &stored)>;

// Which of the manifest rows of a database at path in domain, and of its
// log, its reader reads: the log's row that choose_file_row takes, any stored
// log passing, then the database's row it takes, whose stored file passes
// when it passes the test read with that log. dbRows: in fileID order, at
// least one; logRows: in fileID order, maybe none.
database_rows choose_database(const std::string &dir, const std::string &domain, const std::string &path,
                              const std::vector<std::string> &dbRows, const std::vector<std::string> &logRows,
                              const database_test &readable);

// The stored files of the rows; an empty path for a row not stored.
stored_database stored_files(const std::string &dir, const database_rows &rows);

// The rows of a file map (fileID to relative path) at path, in fileID order.
std::vector<std::string> rows_at(const std::map<std::string, std::string> &fileMap, const std::string &path);

} // namespace details
} // namespace commom

#endif
