#ifndef LOOMFIX_TESTS_WALFIXTURE_H
#define LOOMFIX_TESTS_WALFIXTURE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace testsupport {

class TempDir;

// A database kept in write-ahead-log mode, as iOS keeps its databases: the
// file, its "-wal" log beside it, and the same content checkpointed into a
// file alone (its twin, in the same folder under "checkpointed-" + name);
// and the content before the changes the log holds (the checkpointed part
// alone, in a file under "before-" + name).
struct LoggedDatabase {
    std::string path;
    std::string walPath;
    std::string checkpointed;
    std::string before;
    // Each state the log's commits left, in order: what SQLite read after
    // each commit of the logged part, checkpointed into a file alone (in the
    // same folder under "state-" + its number + "-" + name). The commits of
    // a generation a restart left behind among them.
    std::vector<std::string> states;
};

// What a logged database holds.
struct LoggedContent {
    unsigned pageSize = 4096;
    // Writes what the file holds at the log's last checkpoint; nothing, for
    // a file of one page whose every table lives in the log.
    std::function<void(sqlite3 *)> checkpointedPart;
    // The changes since, held in the log alone (autocheckpoint off): their
    // frames, one commit per statement outside an explicit transaction.
    std::function<void(sqlite3 *)> loggedPart;
};

// Has the next commit of a connection in write-ahead-log mode restart its
// log, as a phone's does after a checkpoint: the log is checkpointed whole
// and the next writer writes its frames from the log's start again, with new
// salts, leaving the earlier frames past its own as they are.
void restartLog(sqlite3 *db);

// Writes a logged database named `name` into folder: the file and the log
// are copied while the writer's connection is still open, since closing it
// would checkpoint the log into the file. secure_delete is off, auto-vacuum
// none. Every failure aborts the test.
LoggedDatabase writeLogged(const std::string &folder, const std::string &name, const LoggedContent &content);

// The shapes in which the tests read a logged database: its changes since
// the checkpoint held in the log; every table in the log, the file one page
// (the checkpointed part written into the log too, before the changes);
// the log damaged as a write cut short leaves it, its last frame torn or cut
// or its salts changed (see below); every table in a log whose salts are
// changed, which SQLite ignores; and a log restarted after a checkpoint,
// the checkpointed part's frames (a longer generation) left past the
// changes' as a phone leaves them.
enum class LogShape {
    CHANGES_IN_LOG,
    TABLES_ONLY_IN_LOG,
    TORN_LAST_FRAME,
    CUT_LAST_FRAME,
    WRONG_SALTS,
    TABLES_IN_IGNORED_LOG,
    RESTARTED
};
const std::vector<LogShape> &everyLogShape();
std::string nameOf(LogShape shape);
LoggedDatabase writeLogged(const std::string &folder, const std::string &name, const LoggedContent &content,
                           LogShape shape);

// Every version of a page that a logged database holds, one after another:
// the file's pages, then the pages of the log's whole frames (applied or
// not; frames of the file's page size). A text found whole in them lies
// whole in a version of a page.
std::string pageVersions(const LoggedDatabase &logged);

// Whether SQLite leaves bytes of the log past its header unapplied: frames
// (whole or cut) past its last valid commit, a log it ignores (its header
// damaged) or a pair it refuses. Told by SQLite's checkpoint of a copy of
// the pair, which gives the frames it reads.
bool framesUnapplied(const LoggedDatabase &logged);

// Damages of a log, as a write cut short leaves one. Its last frame: one
// byte of its page changed (its checksum no longer holds), or the file cut
// inside it. Its salts: the header's changed (its checksum kept whole), so
// that no frame's salts match it.
void tearLastFrame(const std::string &walPath);
void cutLastFrame(const std::string &walPath);
void changeSalts(const std::string &walPath);

// SQLite's own read of a database with its log: both copied into a folder
// of its own, where SQLite may keep its shared-memory file, and opened
// read-only there. Closes with the object.
class PairRead {
public:
    PairRead(const std::string &path, const std::string &walPath);
    ~PairRead();
    PairRead(const PairRead &) = delete;
    PairRead &operator=(const PairRead &) = delete;
    sqlite3 *db() const { return db_; }
    // The first column of each row of a query, as text ("NULL" for none).
    std::vector<std::string> column(const std::string &sql) const;

private:
    std::unique_ptr<TempDir> folder_;
    sqlite3 *db_ = nullptr;
};

} // namespace testsupport

#endif
