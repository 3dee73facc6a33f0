#ifndef LOOMFIX_TESTS_LOGGEDCHANGES_H
#define LOOMFIX_TESTS_LOGGEDCHANGES_H

#include "WalFixture.h"

#include <string>
#include <vector>

namespace testsupport {

// How a database's log departs from its file: the changes it holds since
// the last checkpoint, and the damage a write cut short leaves in it.
enum class LogChange { INSERTS, DELETES, UPDATES, DROPPED_TABLE, TABLES_ONLY_IN_LOG };
enum class LogDamage { NONE, TORN_LAST_FRAME, CUT_LAST_FRAME, CHANGED_SALTS };

struct LogCase {
    const char *name;
    LogChange change;
    LogDamage damage;
};

// The cases each reader is tried on: inserts, deletes, updates and a dropped
// table held only in the log; a file of one page whose every table lives in
// the log; the inserts' log with its last frame torn or cut, or with salts
// that its frames do not match.
const std::vector<LogCase> &logCases();

// What a reader's database holds, for each change.
struct LoggedChanges {
    // A database file made by a fixture builder, copied page by page into
    // the logged database (its deleted rows stay in its pages): into the
    // checkpointed file, or into the log for TABLES_ONLY_IN_LOG.
    std::string fixture;
    // Statements run after the copy, each a commit of its own in the log.
    std::vector<std::string> inserts;
    std::vector<std::string> deletes;
    std::vector<std::string> updates;
    // A table the reader reads.
    std::string droppedTable;
};

// Statements each a commit of its own: the format with every "%d" replaced
// by each number in turn.
std::vector<std::string> numbered(const std::string &format, const std::vector<int> &numbers);

// Writes the case's database named name into folder, as writeLogged does,
// with its log damaged as the case says. Every failure aborts the test.
LoggedDatabase writeLogCase(const std::string &folder, const std::string &name, const LoggedChanges &changes,
                            const LogCase &logCase);

} // namespace testsupport

#endif
