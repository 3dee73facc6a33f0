#ifndef LOOMFIX_TESTS_LOGJUDGE_H
#define LOOMFIX_TESTS_LOGJUDGE_H

#include "DamageOracle.h"
#include "LogStates.h"
#include "WalFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A row as a reader shows it to the user: what tells it apart (a message's
// text, a contact's name and e-mail address), where it is shown (its
// conversation and person, its chat, its phone numbers), whether live, and
// bytes its record holds (its text, an e-mail address).
struct ShownRow {
    std::string key;
    std::string place;
    bool live = true;
    std::string evidence;
    // Of a live row, what the table knows it by (its rowid, say); empty
    // where unknown. A row once live (before the log's changes, or in the
    // twin) that is live in the pair under it, changed, is another version
    // of a live row: the reader shows it deleted only as its own rules for
    // such copies say.
    std::string identity;
    // Whether the reader knows the row as one the database was written
    // with; else a recovery's damaged form of one, which another recovery
    // need not show.
    bool known = true;
};

// What a reader's recovery of a database read with its write-ahead log is
// judged on.
struct LogRecovery {
    // The reader's recovery of the pair, and of the checkpointed twin (the
    // same content checkpointed by SQLite into a file alone).
    std::vector<ShownRow> shown;
    std::vector<ShownRow> twin;
    // The reader's recovery of the content before the log's changes, a file
    // alone: where SQLite applies none of the log (or not all of it), its
    // rows are placed as that file's pages place them.
    std::vector<ShownRow> beforeShown;
    // SQLite's read of the pair: the live rows, each where the reader would
    // show it; and of the content before the log's changes, whose live rows
    // the log may delete.
    std::vector<ShownRow> pairLive;
    std::vector<ShownRow> beforeLive;
    // SQLite's read of each state the log's commits left (LoggedDatabase's
    // states), each row where that state placed it.
    std::vector<ShownRow> stateLive;
    // Rows the log's commits wrote and deleted again: only older frames of
    // their pages hold them.
    std::vector<ShownRow> transient;
    // Every version of a page the pair holds (pageVersions): a row whose
    // evidence is not found whole there cannot be recovered.
    std::string versions;
    // What the reader says, whether SQLite leaves frames of the log
    // unapplied (framesUnapplied), and the name of the log it then says.
    std::string said;
    bool framesUnapplied = false;
    std::string logName;
    // Whether a deleted row is shown where it should be, given a place it
    // was at (in the twin's recovery, or live before the log's changes): by
    // default the same place.
    std::function<bool(const ShownRow &twin, const ShownRow &shown)> samePlace;
    // Where the reader shows the rows it cannot place (empty: it places
    // every row), and the place of a table's rows (empty: none). A row may
    // be shown there only where no version of a page that a tree of its
    // state reaches from its table's root holds it whole (stateVersions).
    std::string lostPlace;
    std::function<std::string(const std::string &table)> placeOfTable;
    std::vector<PageVersion> stateVersions;
};

// The faults of the recovery, by the checks of the flip oracles: the live
// rows shown (with their places) are SQLite's read of the pair, each once
// (WRONG_LIVE: shown live and not read; LIVE_LOST: read and not shown
// live); none of them is also shown deleted (LIVE_AS_DELETED); every row
// that the twin's recovery shows, that was live before the log's changes or
// that the log wrote and deleted again, that is not live in the pair and
// whose evidence lies whole in a version of a page, is shown deleted, where
// the twin's recovery shows it or where it was live (DELETED_LOST); no
// deleted row is shown twice (DELETED_TWICE); the log is named where SQLite
// leaves frames of it unapplied, and only there (UNNAMED).
std::vector<Fault> judgeLogRecovery(const LogRecovery &recovery);

// What a reader shows of a database, and what it says; whether it gave a
// result at all.
struct ReaderRun {
    std::vector<ShownRow> shown;
    std::string said;
    bool succeeded = true;
};

// A reader as the judge runs it: its recovery of a database with its log
// (an empty walPath: the file alone), SQLite's read on a connection of the
// rows it would show live, where it would show them; and the judge's
// samePlace and transient rows (see LogRecovery).
struct LogReader {
    std::function<ReaderRun(const std::string &path, const std::string &walPath)> recover;
    std::function<std::vector<ShownRow>(sqlite3 *db)> sqliteRows;
    std::function<bool(const ShownRow &twin, const ShownRow &shown)> samePlace;
    std::vector<ShownRow> transient;
    std::string lostPlace;
    std::function<std::string(const std::string &table)> placeOfTable;
};

// Judges the reader's recovery of a logged database: SQLite's read of the
// pair and of the content before the log's changes, the reader's recovery
// of the checkpointed twin and of the pair, which must name the log by its
// path where SQLite leaves frames of it unapplied.
std::vector<Fault> judgeLogged(const LogReader &reader, const LoggedDatabase &logged);

// What the judge of a logged database weighs every recovery of it against:
// the reader's recovery of the checkpointed twin, and SQLite's read of the
// content before the log's changes.
struct LogBaseline {
    std::vector<ShownRow> twin;
    std::vector<ShownRow> beforeShown;
    std::vector<ShownRow> beforeLive;
    std::vector<ShownRow> stateLive;
};
LogBaseline baselineOf(const LogReader &reader, const LoggedDatabase &logged);
// Judges the reader's recovery of the database at path with the log at
// walPath (the logged database's file, and its log or a damaged copy); a
// recovery that gives no result is FAILED.
// unwhole: spans of pageVersions whose records a damage changed, which
// hold no row whole.
std::vector<Fault> judgePair(const LogReader &reader, const LogBaseline &baseline, const std::string &path,
                             const std::string &walPath,
                             const std::vector<std::pair<size_t, size_t>> &unwhole = {});

// The faults, one line each, for a test's failure message.
std::string describe(const std::vector<Fault> &faults);

} // namespace testsupport

#endif
