#ifndef LOOMFIX_BACKUP_MANIFEST_ROWS_H
#define LOOMFIX_BACKUP_MANIFEST_ROWS_H

#include <functional>
#include <string>
#include <vector>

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

} // namespace details
} // namespace commom

#endif
