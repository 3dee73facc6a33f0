/*
 * Compares what a reader shows of a database and its log with what SQLite reads of the same pair,
 * and returns the differences as faults. judgePair runs the reader, gathers SQLite's rows, the
 * baseline and the page versions into one LogRecovery, and judgeLogRecovery checks that: live rows
 * first, then deleted rows, then whether the log is named in what the reader said. The baseline
 * depends on the undamaged database alone, so one baseline can serve many damaged logs.
 */
#include "LogJudge.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <sstream>

namespace testsupport {

namespace {

// How much of a key a fault shows.
const size_t KEY_SHOWN = 60;

// The key, its first characters only (whole UTF-8 characters).
std::string shownKey(const std::string &key)
{
    const unsigned char CONTINUATION = 0x80;
    const unsigned char CONTINUATION_MASK = 0xC0;
    if (key.size() <= KEY_SHOWN)
        return "\"" + key + "\"";
    size_t end = KEY_SHOWN;
    // key[end] is the first byte left out; while it continues a character the cut moves back. With
    // a two-byte character at bytes 59 and 60, the cut falls at 59 and drops the character whole.
    while (end > 0 && (static_cast<unsigned char>(key[end]) & CONTINUATION_MASK) == CONTINUATION)
        --end;
    return "\"" + key.substr(0, end) + "...\"";
}

std::string atPlace(const ShownRow &row)
{
    return shownKey(row.key) + " at " + (row.place.empty() ? "no place" : row.place);
}

// Each row once by key and place, with how often it comes.
std::map<std::string, int> tally(const std::vector<ShownRow> &rows, bool live)
{
    std::map<std::string, int> counts;
    for (const ShownRow &row : rows) {
        if (row.live == live)
            ++counts[atPlace(row)];
    }
    return counts;
}

// Compares counts in both directions, so duplicates matter: a row read twice and shown three times
// is one fault with 1 extra. A live row shown at another place gives two faults, one for the place
// it is shown at and one for the place it is missing from.
void checkLive(const LogRecovery &recovery, std::vector<Fault> &faults)
{
    const std::map<std::string, int> read = tally(recovery.pairLive, true);
    const std::map<std::string, int> shown = tally(recovery.shown, true);
    for (const auto &row : shown) {
        const auto same = read.find(row.first);
        const int extra = row.second - (same == read.end() ? 0 : same->second);
        if (extra > 0)
            faults.push_back({Fault::WRONG_LIVE, row.first + " shown live " + std::to_string(extra) +
                                                     " times more than SQLite's read of the pair gives it"});
    }
    for (const auto &row : read) {
        const auto same = shown.find(row.first);
        const int lost = row.second - (same == shown.end() ? 0 : same->second);
        if (lost > 0)
            faults.push_back({Fault::LIVE_LOST, row.first + ", live in SQLite's read of the pair, not shown live " +
                                                    std::to_string(lost) + " times"});
    }
}

// Where a row that must be recovered deleted comes from.
struct Source {
    // Points into the LogRecovery being judged and is valid only as long as that is.
    const ShownRow *row;
    const char *why;
};

// Picks the rows a reader has to show as deleted. A row counts only if its evidence still stands
// in some page version, it is known, its key is not live, and no live row shares its identity, as
// it would then be an older version of that row. Rows without evidence are never demanded.
std::map<std::string, Source> mustRecover(const LogRecovery &recovery, const std::set<std::string> &liveKeys)
{
    std::set<std::string> liveIdentities;
    for (const ShownRow &row : recovery.pairLive) {
        if (!row.identity.empty())
            liveIdentities.insert(row.identity);
    }
    std::map<std::string, Source> rows;
    const std::pair<const std::vector<ShownRow> *, const char *> sources[] = {
        {&recovery.twin, "shown by the twin's recovery"},
        {&recovery.beforeLive, "live before the log's changes"},
        {&recovery.stateLive, "live in a state of the log's history"},
        {&recovery.transient, "written and deleted again in the log"}};
    for (const auto &source : sources) {
        for (const ShownRow &row : *source.first) {
            const bool whole = !row.evidence.empty() && recovery.versions.find(row.evidence) != std::string::npos;
            const bool olderVersion = !row.identity.empty() && liveIdentities.count(row.identity) != 0;
            // emplace keeps the first entry of a key, so the order of the sources decides which
            // row and reason a fault reports.
            if (whole && row.known && liveKeys.count(row.key) == 0 && !olderVersion)
                rows.emplace(row.key, Source{&row, source.second});
        }
    }
    return rows;
}

using Deleted = std::map<std::string, std::vector<const ShownRow *>>;

// Whether a version of a page that a tree of its state reaches from the
// root of the row's table holds the row whole.
bool placeable(const LogRecovery &recovery, const ShownRow &row)
{
    for (const PageVersion &version : recovery.stateVersions) {
        if (!version.table.empty() && recovery.placeOfTable && recovery.placeOfTable(version.table) == row.place
            && version.bytes.find(row.evidence) != std::string::npos)
            return true;
    }
    return false;
}

// Every row that must be recovered deleted is, at a place it was at.
void checkRecovered(const LogRecovery &recovery, const std::set<std::string> &liveKeys, const Deleted &deleted,
                    std::vector<Fault> &faults)
{
    // Where a row may be shown deleted: where the twin's recovery shows it,
    // where it was live, or where the recovery of the file before the log's
    // changes shows it.
    std::multimap<std::string, const ShownRow *> places;
    // Transient rows are left out here: a key known from them alone has no place to compare with.
    for (const auto *rows : {&recovery.twin, &recovery.beforeLive, &recovery.beforeShown, &recovery.stateLive}) {
        for (const ShownRow &row : *rows)
            places.emplace(row.key, &row);
    }
    using Judge = std::function<bool(const ShownRow &, const ShownRow &)>;
    const Judge samePlace = recovery.samePlace ? recovery.samePlace
                                               : Judge([](const ShownRow &was, const ShownRow &shown) {
                                                     return was.place == shown.place;
                                                 });
    for (const auto &row : mustRecover(recovery, liveKeys)) {
        const auto shown = deleted.find(row.first);
        if (shown == deleted.end()) {
            faults.push_back({Fault::DELETED_LOST, atPlace(*row.second.row) + ", " + row.second.why +
                                                       ", not recovered deleted"});
            continue;
        }
        const auto was = places.equal_range(row.first);
        std::string wanted;
        // With no known place for the key, any place passes.
        bool placed = was.first == was.second;
        for (auto place = was.first; place != was.second && !placed; ++place) {
            // Looks at the first row shown under the key only; further ones are already reported
            // as DELETED_TWICE.
            placed = samePlace(*place->second, *shown->second.front());
            wanted += (wanted.empty() ? "" : " or ") + place->second->place;
        }
        // The reader's place for rows of unknown origin is accepted only when no page version tied
        // to the row's own table holds it, that is, when the place could not have been found.
        if (!placed && !recovery.lostPlace.empty() && shown->second.front()->place == recovery.lostPlace)
            placed = !placeable(recovery, *row.second.row);
        if (!placed)
            faults.push_back({Fault::DELETED_LOST, "the deleted " + atPlace(*shown->second.front()) + " belongs at " +
                                                       wanted});
    }
}

// Sorts the rows shown deleted by key. A key that is live anywhere in SQLite's read is a fault at
// once, whatever its place, and stays out of the later checks.
void checkDeleted(const LogRecovery &recovery, std::vector<Fault> &faults)
{
    std::set<std::string> liveKeys;
    for (const ShownRow &row : recovery.pairLive)
        liveKeys.insert(row.key);
    Deleted deleted;
    for (const ShownRow &row : recovery.shown) {
        if (row.live)
            continue;
        if (liveKeys.count(row.key) == 1)
            faults.push_back(
                {Fault::LIVE_AS_DELETED, atPlace(row) + ", live in SQLite's read of the pair, shown deleted"});
        else
            deleted[row.key].push_back(&row);
    }
    for (const auto &row : deleted) {
        if (row.second.size() > 1)
            faults.push_back({Fault::DELETED_TWICE, shownKey(row.first) + " shown deleted " +
                                                        std::to_string(row.second.size()) + " times"});
    }
    checkRecovered(recovery, liveKeys, deleted, faults);
}

// SQLite's read of a file alone, as the reader would show it.
std::vector<ShownRow> sqliteRowsOf(const LogReader &reader, const std::string &path)
{
    std::vector<ShownRow> rows;
    sqlite3 *db = nullptr;
    // immutable=1 makes SQLite read the file by itself, without locks and without looking for a
    // log beside it. A file that does not open gives no rows.
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK)
        rows = reader.sqliteRows(db);
    // Closed after a failed open too, since SQLite usually hands out a handle even then; closing
    // null does nothing.
    sqlite3_close(db);
    return rows;
}

} // namespace

std::vector<Fault> judgeLogRecovery(const LogRecovery &recovery)
{
    std::vector<Fault> faults;
    checkLive(recovery, faults);
    checkDeleted(recovery, faults);
    // The log has to be named exactly when some of its frames are not applied; either mismatch is
    // a fault. An empty logName counts as not named.
    const bool named = !recovery.logName.empty() && recovery.said.find(recovery.logName) != std::string::npos;
    if (recovery.framesUnapplied && !named)
        faults.push_back({Fault::UNNAMED, "the log, of frames SQLite does not apply, is not named: said \"" +
                                              recovery.said + "\""});
    if (!recovery.framesUnapplied && named)
        faults.push_back({Fault::UNNAMED, "the log is named though SQLite applies all of it: said \"" + recovery.said +
                                              "\""});
    return faults;
}

// An empty log path asks the reader for the file alone. Rows of all states go into one list, so a
// row live in several states comes several times; mustRecover reduces them by key.
LogBaseline baselineOf(const LogReader &reader, const LoggedDatabase &logged)
{
    LogBaseline baseline;
    baseline.twin = reader.recover(logged.checkpointed, "").shown;
    baseline.beforeShown = reader.recover(logged.before, "").shown;
    baseline.beforeLive = sqliteRowsOf(reader, logged.before);
    for (const std::string &state : logged.states) {
        std::vector<ShownRow> rows = sqliteRowsOf(reader, state);
        baseline.stateLive.insert(baseline.stateLive.end(), rows.begin(), rows.end());
    }
    return baseline;
}

std::vector<Fault> judgePair(const LogReader &reader, const LogBaseline &baseline, const std::string &path,
                             const std::string &walPath, const std::vector<std::pair<size_t, size_t>> &unwhole)
{
    const LoggedDatabase pair{path, walPath, "", "", {}};
    ReaderRun run = reader.recover(path, walPath);
    // Without a result there is nothing to compare, so this is the only fault returned.
    if (!run.succeeded)
        return {{Fault::FAILED, "no result: " + run.said}};
    LogRecovery recovery;
    {
        const PairRead read(path, walPath);
        recovery.pairLive = reader.sqliteRows(read.db());
    }
    recovery.twin = baseline.twin;
    recovery.beforeShown = baseline.beforeShown;
    recovery.beforeLive = baseline.beforeLive;
    recovery.stateLive = baseline.stateLive;
    recovery.transient = reader.transient;
    recovery.versions = pageVersions(pair);
    // Blanks the broken records so that their evidence is no longer found and mustRecover drops
    // them, unless another version holds them whole. Overwriting rather than erasing keeps the
    // offsets of the remaining spans right.
    for (const auto &span : unwhole) {
        if (span.second <= recovery.versions.size())
            std::fill(recovery.versions.begin() + static_cast<std::ptrdiff_t>(span.first),
                      recovery.versions.begin() + static_cast<std::ptrdiff_t>(span.second), '\0');
    }
    recovery.shown = std::move(run.shown);
    recovery.said = std::move(run.said);
    recovery.framesUnapplied = framesUnapplied(pair);
    // The name looked for is the whole path as it was given to the reader.
    recovery.logName = walPath;
    recovery.samePlace = reader.samePlace;
    recovery.lostPlace = reader.lostPlace;
    recovery.placeOfTable = reader.placeOfTable;
    // Only the check of lostPlace uses these versions, so they are not gathered for a reader
    // without one.
    if (!reader.lostPlace.empty())
        recovery.stateVersions = versionsByState(path, walPath);
    return judgeLogRecovery(recovery);
}

// Takes a new baseline on each call and passes no broken spans, as the log is judged as it stands.
std::vector<Fault> judgeLogged(const LogReader &reader, const LoggedDatabase &logged)
{
    return judgePair(reader, baselineOf(reader, logged), logged.path, logged.walPath);
}

// Gives "0 faults" for an empty list, else the count and then a line for each fault, led by its
// check's character.
std::string describe(const std::vector<Fault> &faults)
{
    std::ostringstream out;
    out << faults.size() << " faults";
    for (const Fault &fault : faults)
        out << "\n  " << static_cast<char>(fault.check) << ": " << fault.description;
    return out.str();
}

} // namespace testsupport
