/*
 * Drives a real SQLite connection in a temporary folder to produce a write-ahead log, and copies
 * the file and the log out while that connection is open. Commits are captured through SQLite's
 * commit hook, each turned into a file alone by checkpointing a copy, so the writer's own log is
 * never disturbed. Damage is applied last, as byte edits of the finished log, so the twin files
 * still describe the log as it was before. The remaining functions go the other way: they take a
 * finished pair and list its page versions, count what SQLite applies, or query it.
 */
#include "WalFixture.h"

#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {

// A log is one header followed by frames, each a frame header and one page. With 4096-byte pages a
// frame takes 4120 bytes, and the third starts at 32 + 2 * 4120 = 8272. The three offsets below
// count from the start of the log header.
const size_t LOG_HEADER_BYTES = 32;
const size_t FRAME_HEADER_BYTES = 24;
const size_t LOG_PAGE_SIZE_AT = 8;
const size_t LOG_SALTS_AT = 16;
const size_t LOG_CHECKSUMS_AT = 24;

void check(sqlite3 *db, int rc, const std::string &what)
{
    // A step reports a row or its end with codes of their own, so these pass as well as SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // The handle can be null when the call checked is the open itself, since it is passed by
        // value and may be read before the open fills it; the message then comes from the code
        // alone.
        ADD_FAILURE() << what << ": " << (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        std::abort();
    }
}

void exec(sqlite3 *db, const std::string &sql)
{
    check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql);
}

// Reads a big-endian number, the order in which the log header stores its page size whatever the
// machine. The four bytes from at must exist.
size_t be32(const std::string &bytes, size_t at)
{
    // Each byte goes through unsigned char first, or one of 0x80 and above could be sign-extended
    // and spoil the higher bits.
    return (static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 24)
        | (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 16)
        | (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8)
        | static_cast<unsigned char>(bytes[at + 3]);
}

// Where the last whole frame of a log starts; aborts when it has none.
size_t lastFrameAt(const std::string &log)
{
    const size_t frameBytes = FRAME_HEADER_BYTES + be32(log, LOG_PAGE_SIZE_AT);
    if (log.size() < LOG_HEADER_BYTES + frameBytes) {
        ADD_FAILURE() << "the log holds no frame";
        std::abort();
    }
    // The division drops a partial frame at the end. With 4096-byte pages, a log of 12492 bytes
    // gives (12492 - 32) / 4120 = 3 whole frames, the last at 32 + 3 * 4120 - 4120 = 8272. Only
    // the length counts here, not whether SQLite would apply the frame.
    return LOG_HEADER_BYTES + (log.size() - LOG_HEADER_BYTES) / frameBytes * frameBytes - frameBytes;
}

// Copies the database a connection writes, with its log, and has SQLite
// checkpoint the copy into a file alone at target.
void writeCheckpointedCopy(sqlite3 *db, const std::string &target)
{
    const std::string writing = sqlite3_db_filename(db, "main");
    TempDir folder;
    const std::string copy = folder.file("copy.db");
    writeFile(copy, readFile(writing));
    // The log must lie under the copy's own name plus "-wal" before the open, or SQLite would see
    // the file without the changes.
    writeFile(copy + "-wal", readFile(writing + "-wal"));
    sqlite3 *checkpointing = nullptr;
    check(checkpointing, sqlite3_open(copy.c_str(), &checkpointing), "open the copy");
    // Moves the committed frames into the copy's file, which is why the file can be read on its
    // own in the next step. The connection passed in keeps its log and its frames.
    exec(checkpointing, "PRAGMA wal_checkpoint(TRUNCATE);");
    writeFile(target, readFile(copy));
    sqlite3_close(checkpointing);
}

// While it lives, each commit of the connection writes the state it leaves
// into a file alone, whose path states receives.
class StateRecorder {
public:
    StateRecorder(sqlite3 *db, const std::string &folder, const std::string &name, std::vector<std::string> &states)
        : db_(db), folder_(folder), name_(name), states_(states)
    {
        sqlite3_wal_hook(db_, &StateRecorder::committed, this);
    }
    ~StateRecorder() { sqlite3_wal_hook(db_, nullptr, nullptr); }
    StateRecorder(const StateRecorder &) = delete;
    StateRecorder &operator=(const StateRecorder &) = delete;

private:
    static int committed(void *recorder, sqlite3 *db, const char *, int)
    {
        StateRecorder &self = *static_cast<StateRecorder *>(recorder);
        // Numbered by the length of the shared list, so a second recorder on the same list carries
        // on: after state-0 to state-2 it writes state-3.
        const std::string state = self.folder_ + "/state-" + std::to_string(self.states_.size()) + "-" + self.name_;
        writeCheckpointedCopy(db, state);
        self.states_.push_back(state);
        // Any other code would come back as an error from the statement that committed.
        return SQLITE_OK;
    }

    sqlite3 *db_;
    std::string folder_;
    std::string name_;
    // Held by reference, so the list must outlive the recorder.
    std::vector<std::string> &states_;
};

// Where a logged database's checkpointed part goes: checkpointed into the
// file before the log's changes; written into the log, the file one page;
// or written into the log, checkpointed, and the log restarted for the
// changes.
enum class Checkpointed { IN_FILE, IN_LOG, IN_RESTARTED_LOG };

// Writes the logged database.
LoggedDatabase writeLoggedDatabase(const std::string &folder, const std::string &name, const LoggedContent &content,
                                   Checkpointed checkpointed)
{
    const bool tablesInLog = checkpointed != Checkpointed::IN_FILE;
    TempDir work;
    const std::string writing = work.file(name);
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(writing.c_str(), &db), "open " + writing);
    // The page size has to be set before the switch to write-ahead logging, after which it can no
    // longer change. Without autocheckpoint, no commit moves frames into the file by itself.
    exec(db, "PRAGMA page_size=" + std::to_string(content.pageSize) + "; PRAGMA auto_vacuum=NONE;"
             " PRAGMA secure_delete=OFF; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    const std::string at = folder + "/";
    LoggedDatabase logged{at + name, at + name + "-wal", at + "checkpointed-" + name, at + "before-" + name, {}};
    // Empties the log before any table exists, so that whatever checkpointedPart writes stays in
    // the log and out of the file.
    if (tablesInLog)
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    {
        // This scope must end before the second recorder is made: destroying this one later would
        // clear the hook the other had set.
        std::unique_ptr<StateRecorder> recorder;
        if (tablesInLog)
            recorder = std::make_unique<StateRecorder>(db, folder, name, logged.states);
        if (content.checkpointedPart)
            content.checkpointedPart(db);
    }
    // Taken before the checkpoints below, but complete in every case, since the copy brings along
    // the frames still in the log.
    writeCheckpointedCopy(db, logged.before);
    if (checkpointed == Checkpointed::IN_FILE)
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    else if (checkpointed == Checkpointed::IN_RESTARTED_LOG)
        restartLog(db);
    if (content.loggedPart) {
        const StateRecorder recorder(db, folder, name, logged.states);
        content.loggedPart(db);
    }
    // The writer has to stay open until both files are read.
    writeFile(logged.path, readFile(writing));
    writeFile(logged.walPath, readFile(writing + "-wal"));
    writeCheckpointedCopy(db, logged.checkpointed);
    sqlite3_close(db);
    return logged;
}

} // namespace

void restartLog(sqlite3 *db)
{
    // TRUNCATE would cut the log to nothing; RESTART leaves its bytes in place, so the older
    // frames remain behind the new ones.
    exec(db, "PRAGMA wal_checkpoint(RESTART);");
}

LoggedDatabase writeLogged(const std::string &folder, const std::string &name, const LoggedContent &content)
{
    return writeLoggedDatabase(folder, name, content, Checkpointed::IN_FILE);
}

// A new enumerator has to be added here by hand, as well as in nameOf.
const std::vector<LogShape> &everyLogShape()
{
    static const std::vector<LogShape> shapes{LogShape::CHANGES_IN_LOG,  LogShape::TABLES_ONLY_IN_LOG,
                                              LogShape::TORN_LAST_FRAME, LogShape::CUT_LAST_FRAME,
                                              LogShape::WRONG_SALTS,     LogShape::TABLES_IN_IGNORED_LOG,
                                              LogShape::RESTARTED};
    return shapes;
}

std::string nameOf(LogShape shape)
{
    switch (shape) {
    case LogShape::CHANGES_IN_LOG: return "changes in the log";
    case LogShape::TABLES_ONLY_IN_LOG: return "tables only in the log";
    case LogShape::TORN_LAST_FRAME: return "torn last frame";
    case LogShape::CUT_LAST_FRAME: return "cut last frame";
    case LogShape::WRONG_SALTS: return "wrong salts";
    case LogShape::TABLES_IN_IGNORED_LOG: return "tables in an ignored log";
    case LogShape::RESTARTED: return "restarted";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

LoggedDatabase writeLogged(const std::string &folder, const std::string &name, const LoggedContent &content,
                           LogShape shape)
{
    // The torn, cut and wrong-salt shapes keep their tables in the file, so these outlast the
    // damage. TABLES_IN_IGNORED_LOG puts them in the log, so that losing the log loses them.
    const Checkpointed checkpointed = shape == LogShape::TABLES_ONLY_IN_LOG || shape == LogShape::TABLES_IN_IGNORED_LOG
        ? Checkpointed::IN_LOG
        : shape == LogShape::RESTARTED ? Checkpointed::IN_RESTARTED_LOG : Checkpointed::IN_FILE;
    const LoggedDatabase logged = writeLoggedDatabase(folder, name, content, checkpointed);
    if (shape == LogShape::TORN_LAST_FRAME)
        tearLastFrame(logged.walPath);
    else if (shape == LogShape::CUT_LAST_FRAME)
        cutLastFrame(logged.walPath);
    else if (shape == LogShape::WRONG_SALTS || shape == LogShape::TABLES_IN_IGNORED_LOG)
        changeSalts(logged.walPath);
    return logged;
}

std::string pageVersions(const LoggedDatabase &logged)
{
    std::string versions = readFile(logged.path);
    const std::string log = readFile(logged.walPath);
    const size_t pageSize = pageSizeOf(versions);
    const size_t frameBytes = FRAME_HEADER_BYTES + pageSize;
    // A cut frame fails the bound and is left out: a file of two 4096-byte pages with three whole
    // frames and half a fourth gives 8192 + 3 * 4096 = 20480 bytes.
    for (size_t at = LOG_HEADER_BYTES; at + frameBytes <= log.size(); at += frameBytes)
        versions.append(log, at + FRAME_HEADER_BYTES, pageSize);
    return versions;
}

bool framesUnapplied(const LoggedDatabase &logged)
{
    const size_t FRAMES_READ = 1; // of wal_checkpoint's busy, frames read, frames checkpointed
    const std::string file = readFile(logged.path);
    const std::string log = readFile(logged.walPath);
    const size_t frameBytes = FRAME_HEADER_BYTES + pageSizeOf(file);
    TempDir copy;
    writeFile(copy.file("pair.db"), file);
    writeFile(copy.file("pair.db-wal"), log);
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    // Stays 0 if the open, the prepare or the step fails, so a refused pair counts as unapplied as
    // soon as its log is longer than the header.
    size_t read = 0;
    if (sqlite3_open(copy.file("pair.db").c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(PASSIVE)", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        read = static_cast<size_t>(sqlite3_column_int64(statement, FRAMES_READ));
    // Finalized first, because a connection with a live statement does not close. Both calls
    // accept null.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // With 4096-byte pages, a log of five frames has 20632 bytes. If SQLite reads three, 32 + 3 *
    // 4120 = 12392 is less and the answer is true; if it reads all five, the sizes are equal and
    // it is false.
    return log.size() > LOG_HEADER_BYTES + read * frameBytes;
}

void tearLastFrame(const std::string &walPath)
{
    std::string log = readFile(walPath);
    // The middle of the page, past the frame header: for a frame at 8272 with 4096-byte pages,
    // 8272 + 24 + 2048 = 10344. The length of the log stays the same.
    const size_t at = lastFrameAt(log) + FRAME_HEADER_BYTES + be32(log, LOG_PAGE_SIZE_AT) / 2;
    log[at] = static_cast<char>(log[at] ^ 0x01);
    writeFile(walPath, log);
}

void cutLastFrame(const std::string &walPath)
{
    std::string log = readFile(walPath);
    // Keeps the frame header and half the page, so a length check alone can tell that the frame is
    // incomplete.
    log.resize(lastFrameAt(log) + FRAME_HEADER_BYTES + be32(log, LOG_PAGE_SIZE_AT) / 2);
    writeFile(walPath, log);
}

void changeSalts(const std::string &walPath)
{
    std::string log = readFile(walPath);
    if (log.size() < LOG_HEADER_BYTES) {
        ADD_FAILURE() << "no log header in " << walPath;
        std::abort();
    }
    // Flips the lowest bit of the first salt. This must come before the sums below, which cover
    // the salts.
    log[LOG_SALTS_AT + 3] = static_cast<char>(log[LOG_SALTS_AT + 3] ^ 0x01);
    // The header's checksums written anew, so that the header holds: its
    // words read in the byte order its magic gives.
    const bool bigEndian = (be32(log, 0) & 1) != 0;
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(bigEndian ? be32(log, at)
                                               : (static_cast<size_t>(static_cast<unsigned char>(log[at + 3])) << 24)
                    | (static_cast<size_t>(static_cast<unsigned char>(log[at + 2])) << 16)
                    | (static_cast<size_t>(static_cast<unsigned char>(log[at + 1])) << 8)
                    | static_cast<unsigned char>(log[at]));
    };
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    // Three rounds over the 24 bytes before the checksums, two words each. The second sum takes in
    // the first one already updated, so the two lines cannot be swapped; both wrap at 32 bits, as
    // the format expects.
    for (size_t at = 0; at < LOG_CHECKSUMS_AT; at += 8) {
        s1 += word(at) + s2;
        s2 += word(at + 4) + s1;
    }
    // The sums are stored big-endian whichever order the words were read in.
    for (int i = 0; i < 4; ++i) {
        log[LOG_CHECKSUMS_AT + i] = static_cast<char>(s1 >> (24 - 8 * i));
        log[LOG_CHECKSUMS_AT + 4 + i] = static_cast<char>(s2 >> (24 - 8 * i));
    }
    writeFile(walPath, log);
}

PairRead::PairRead(const std::string &path, const std::string &walPath) : folder_(std::make_unique<TempDir>())
{
    const std::string copy = folder_->file("pair.db");
    writeFile(copy, readFile(path));
    writeFile(copy + "-wal", readFile(walPath));
    check(db_, sqlite3_open_v2(copy.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), "open the pair");
}

// Defined here because the header only declares TempDir, which must be complete to be destroyed.
// The body runs before the members go, so the connection closes ahead of its folder.
PairRead::~PairRead()
{
    sqlite3_close(db_);
}

std::vector<std::string> PairRead::column(const std::string &sql) const
{
    std::vector<std::string> values;
    sqlite3_stmt *statement = nullptr;
    check(db_, sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), sql);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(statement, 0);
        // Copied at once, since SQLite's pointer holds only until the next step. A stored text
        // "NULL" cannot be told from a null.
        values.push_back(text ? reinterpret_cast<const char *>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
}

} // namespace testsupport
