#include "SmsFlipOracle.h"

#include "SqliteFixture.h"
#include "TempDir.h"
#include "common/Incident.h"
#include "common/StringFacility.h"
#include "sms/SmsSeeker.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace testsupport {

namespace {

using quelt::common::Incident;

const char *const SMS_DB = "sms.db";
const char *const MESSAGE_TABLE = "message";
const char *const HANDLE_TABLE = "handle";
const char *const CHAT_TABLE = "chat";
const char *const MEMBER_TABLE = "chat_handle_join";
const char *const LINK_TABLE = "chat_message_join";
const char *const SAID_SEPARATOR = "; ";
const unsigned THREADS = 1;

// The seeker keeps the INSERT statements of its result database
// process-wide, and another seek's takes them over from its own thread while
// the first one's unsynchronised connection is in use: one seek, and the
// reading of its result, at a time.
std::mutex seeking;

[[noreturn]] void fixtureFails(const std::string &what)
{
    oracleFixtureFails("SmsFlipOracle", what);
}

void append(std::vector<FileStructure::Cell> &cells, const std::vector<FileStructure::Cell> &more)
{
    cells.insert(cells.end(), more.begin(), more.end());
}

bool anyChanged(const DamageOracle::Change &change, const std::vector<FileStructure::Cell> &cells)
{
    return std::any_of(cells.begin(), cells.end(),
                       [&change](const FileStructure::Cell &cell) { return change.changed(cell); });
}

// How a table's rows as the reader shows them depart from SQLite's read of
// them: its rows left out and added, the messages shown in another
// conversation or with another person than SQLite's read of it gives, the
// chats shown under another name; and its pages that the freelist lists.
struct Departure {
    size_t leftOut = 0;
    size_t added = 0;
    size_t places = 0;
    size_t names = 0;
    size_t freed = 0;

    bool any() const { return leftOut + added + places + names + freed > 0; }
    std::string described() const
    {
        return "of SQLite's read " + std::to_string(leftOut) + " rows left out, " + std::to_string(added) + " added; " +
               std::to_string(places) + " messages placed otherwise, " + std::to_string(names) +
               " chats named otherwise; " + std::to_string(freed) + " pages on the freelist";
    }
};

// A message is told apart by its text as the reader shows a carved one:
// washed of what it keeps of no text (code points past the Basic
// Multilingual Plane among them).
ShownRow messageRow(const std::string &text, const SmsPlace &place, bool live)
{
    return {quelt::common::StringFacility::washUtf8(text), place.conversation + ", from " + place.person, live, text,
            ""};
}

// The messages a read gives, each where the reader would show it.
std::vector<ShownRow> readMessages(const SmsReading &reading)
{
    std::vector<ShownRow> rows;
    for (const SmsRow &row : reading.messages) {
        rows.push_back(messageRow(row.text, reading.placeOf(row.rowid, row.handleId), true));
        rows.back().identity = std::to_string(row.rowid);
    }
    return rows;
}

// The seeker's recovery of the file with its log (none: the file alone).
ReaderRun seekWithLog(const std::string &path, const std::string &walPath)
{
    const std::lock_guard<std::mutex> oneSeek(seeking);
    quelt::sqlite::isms::SmsSeeker seeker(path, "", nullptr, walPath);
    Incident incident;
    seeker.seek(THREADS, incident);
    ReaderRun run;
    run.succeeded = incident.succeeded();
    for (const Incident &told : {incident, seeker.getLiveReadIncident(), seeker.getCarvingIncident()}) {
        if (!told.succeeded())
            run.said += (run.said.empty() ? "" : SAID_SEPARATOR) + told.toString(SAID_SEPARATOR);
    }
    if (!run.succeeded)
        return run;
    for (const SmsShown &shown : shownMessages(static_cast<sqlite3 *>(seeker.getTargetDb())))
    {
        run.shown.push_back(messageRow(shown.row.text, shown.place, shown.live));
        if (shown.live)
            run.shown.back().identity = std::to_string(shown.row.rowid);
    }
    return run;
}

} // namespace

LogReader smsLogReader(const LoggedSmsDb &history)
{
    LogReader reader{seekWithLog, [](sqlite3 *db) { return readMessages(SmsReading(db)); }, nullptr, {}, "", nullptr};
    for (const SmsMessageRow &m : history.changes.transient)
        reader.transient.push_back({m.text, "", false, m.text, ""});
    return reader;
}

// What one recovery gives: whether the seek succeeded, what the seeker
// says, what the reader shows and where the result links each message.
struct SmsFlipOracle::Run {
    bool succeeded = false;
    std::string said;
    std::vector<SmsShown> shown;
    std::map<long long, long long> links;
};

// What one damaged file changes and shows.
struct SmsFlipOracle::Damage {
    const Change &change;
    Run run;
    // SQLite's read of the damaged file.
    SmsReading read;
    // The live messages whose own cell holds a changed byte.
    std::set<long long> changedMessages;
};

SmsDbContent flipSweepSmsContent()
{
    const unsigned HANDLES = 60;
    const unsigned MESSAGES = 300;
    const unsigned DELETED_EVERY = 15;
    const unsigned TEXTLESS_EVERY = 7;
    const unsigned PAGE_SIZE = 512;
    return groupChatsSmsContent(HANDLES, MESSAGES, DELETED_EVERY, TEXTLESS_EVERY, PAGE_SIZE);
}

const std::vector<std::string> &SmsFlipOracle::tables()
{
    static const std::vector<std::string> names{MESSAGE_TABLE, HANDLE_TABLE, CHAT_TABLE, MEMBER_TABLE, LINK_TABLE};
    return names;
}

const std::vector<std::string> &SmsFlipOracle::peopleAndChatTables()
{
    static const std::vector<std::string> names{HANDLE_TABLE, CHAT_TABLE, MEMBER_TABLE, LINK_TABLE};
    return names;
}

SmsFlipOracle::SmsFlipOracle(const SmsDbContent &content, const std::string &path, const std::string &folder)
    : DamageOracle(path)
{
    readMessages(content, path);
    readUndamagedRecovery(folder);
}

void SmsFlipOracle::readMessages(const SmsDbContent &content, const std::string &path)
{
    const SmsReading reading(path);
    readCells(path);
    // The live messages that the reader shows: those dated after 2001.
    std::set<long long> shownLive;
    for (const SmsRow &row : reading.messages)
        shownLive.insert(row.rowid);
    size_t liveRows = 0;
    for (const SmsMessageRow &row : content.messages) {
        Message &message = messages_[row.rowid];
        liveRows += !row.deleted;
        message.live = !row.deleted && shownLive.count(row.rowid) == 1;
        message.hasText = content.textless.count(row.rowid) == 0;
        message.text = message.hasText ? row.text : "";
        message.date = smsDateSeconds(row.date);
        if (message.hasText && !byText_.emplace(message.text, row.rowid).second)
            fixtureFails("two messages of the text " + printable(message.text));
        message.own = cellsOf(MESSAGE_TABLE, {row.rowid});
        if (message.live && message.own.empty())
            fixtureFails("no cell of " + nameOf(row.rowid));
        message.person = cellsOf(HANDLE_TABLE, {row.handleId});
        message.place = message.person;
        for (const SmsChatRow &chat : content.chats) {
            if (std::find(chat.messages.begin(), chat.messages.end(), row.rowid) == chat.messages.end())
                continue;
            append(message.place, cellsOf(CHAT_TABLE, {chat.rowid}));
            const auto members = reading.memberRows.find(chat.rowid);
            if (members != reading.memberRows.end())
                append(message.place, cellsOf(MEMBER_TABLE, members->second));
        }
        const auto links = reading.linkRows.find(row.rowid);
        if (links != reading.linkRows.end())
            append(message.place, cellsOf(LINK_TABLE, links->second));
        if (message.live)
            message.shown = reading.placeOf(row.rowid, row.handleId);
    }
    for (const SmsRow &row : reading.messages) {
        if (messageOf(row) != row.rowid || !messages_.at(row.rowid).live)
            fixtureFails("SQLite's read of the message table gives " + nameOf(row.rowid) + " as another row");
    }
    if (liveRows != cells_[MESSAGE_TABLE].size())
        fixtureFails("the message table's cells are not its live rows");
}

void SmsFlipOracle::readCells(const std::string &path)
{
    const FileStructure structure(undamaged());
    for (const std::string &table : tables()) {
        const unsigned root = rootPageOf(path, table);
        pages_[table] = structure.treePages(root);
        std::map<long long, FileStructure::Cell> &cells = cells_[table];
        for (const FileStructure::Cell &cell : structure.leafCells(root))
            cells.emplace(cell.rowid, cell);
    }
}

std::vector<FileStructure::Cell> SmsFlipOracle::cellsOf(const std::string &table,
                                                        const std::vector<long long> &rowids) const
{
    std::vector<FileStructure::Cell> cells;
    const auto &ofTable = cells_.at(table);
    for (long long rowid : rowids) {
        const auto cell = ofTable.find(rowid);
        if (cell != ofTable.end())
            cells.push_back(cell->second);
    }
    return cells;
}

void SmsFlipOracle::readUndamagedRecovery(const std::string &folder)
{
    const Run run = recover(undamaged(), folder);
    if (!run.succeeded)
        fixtureFails("the seek fails on the undamaged file: " + run.said);
    for (const SmsShown &shown : run.shown) {
        const long long id = messageOf(shown.row);
        if (id == 0 || shown.live)
            continue;
        Message &message = messages_.at(id);
        if (message.live || message.recovered)
            continue;
        message.recovered = true;
        message.shown = shown.place;
        message.record = recordPlaces(undamaged(), message.text);
    }
}

SmsFlipOracle::Run SmsFlipOracle::recover(const std::string &bytes, const std::string &folder) const
{
    const std::string path = folder + "/" + SMS_DB;
    writeFile(path, bytes);
    const std::lock_guard<std::mutex> oneSeek(seeking);
    quelt::sqlite::isms::SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(THREADS, incident);
    Run run;
    run.succeeded = incident.succeeded();
    if (!run.succeeded) {
        run.said = incident.toString(SAID_SEPARATOR);
        return run;
    }
    for (const Incident &loss : {seeker.getLiveReadIncident(), seeker.getCarvingIncident()}) {
        if (!loss.succeeded())
            run.said += (run.said.empty() ? "" : SAID_SEPARATOR) + loss.toString(SAID_SEPARATOR);
    }
    sqlite3 *result = static_cast<sqlite3 *>(seeker.getTargetDb());
    run.shown = shownMessages(result);
    run.links = resultLinks(result);
    return run;
}

std::string SmsFlipOracle::said(const std::string &damaged, const std::string &folder) const
{
    return recover(damaged, folder).said;
}

long long SmsFlipOracle::messageOf(const SmsRow &row) const
{
    if (row.hasText) {
        const auto message = byText_.find(row.text);
        return message == byText_.end() ? 0 : message->second;
    }
    const auto message = messages_.find(row.rowid);
    const bool textless = message != messages_.end() && !message->second.hasText;
    return textless && message->second.date == row.date ? row.rowid : 0;
}

std::string SmsFlipOracle::keyOf(const SmsRow &row) const
{
    const long long message = messageOf(row);
    if (message != 0)
        return "message " + std::to_string(message);
    return row.hasText ? "text " + row.text : "row " + std::to_string(row.rowid);
}

std::string SmsFlipOracle::nameOf(long long message) const
{
    const auto found = messages_.find(message);
    const bool live = found != messages_.end() && found->second.live;
    return (live ? "live message " : "deleted message ") + std::to_string(message) +
           (found != messages_.end() && !found->second.hasText ? " (no text)" : "");
}

std::vector<Fault> SmsFlipOracle::judge(const std::string &damaged, const Change &change,
                                        const std::string &folder) const
{
    Damage damage{change, recover(damaged, folder), SmsReading(folder + "/" + SMS_DB), {}};
    if (!damage.run.succeeded)
        return failureFaults(folder + "/" + SMS_DB, damage.run.said);
    for (const auto &message : messages_) {
        if (message.second.live && anyChanged(change, message.second.own))
            damage.changedMessages.insert(message.first);
    }
    std::vector<Fault> faults;
    checkLiveShown(damage, faults);
    checkLiveMessages(damage, faults);
    checkDeletedMessages(damage, faults);
    checkNamed(damage, faults);
    return faults;
}

void SmsFlipOracle::checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const
{
    // A changed cell may read as a row that no text names: one such row is
    // let pass per changed cell.
    size_t excused = damage.changedMessages.size();
    std::set<long long> seen;
    for (const SmsShown &shown : damage.run.shown) {
        if (!shown.live)
            continue;
        const long long id = messageOf(shown.row);
        const bool own = id != 0 && messages_.at(id).live;
        if (own && seen.insert(id).second)
            continue;
        if ((id == 0 || damage.changedMessages.count(id) == 1) && excused > 0) {
            --excused;
            continue;
        }
        const std::string what = id != 0 ? nameOf(id)
                                         : "a row of no message (ROWID " + std::to_string(shown.row.rowid) + ", " +
                                               (shown.row.hasText ? printable(shown.row.text) : "no text") + ")";
        faults.push_back({Fault::WRONG_LIVE, what + (own ? " shown twice live " : " shown live ") +
                                                 shown.place.described()});
    }
}

void SmsFlipOracle::checkLiveMessages(const Damage &damage, std::vector<Fault> &faults) const
{
    std::map<long long, SmsPlace> shownLive;
    for (const SmsShown &shown : damage.run.shown) {
        const long long id = messageOf(shown.row);
        if (id == 0 || !messages_.at(id).live)
            continue;
        if (shown.live)
            shownLive.emplace(id, shown.place);
        else if (damage.changedMessages.count(id) == 0)
            faults.push_back({Fault::LIVE_AS_DELETED, nameOf(id) + " shown deleted " + shown.place.described()});
    }
    for (const auto &entry : messages_) {
        const Message &message = entry.second;
        if (!message.live || damage.changedMessages.count(entry.first) == 1)
            continue;
        const std::string what = nameOf(entry.first) + " of page " + std::to_string(message.own.front().page);
        const auto shown = shownLive.find(entry.first);
        if (shown == shownLive.end()) {
            faults.push_back({Fault::LIVE_LOST, what + " is not shown live"});
            continue;
        }
        const bool person = shown->second.person == message.shown.person || anyChanged(damage.change, message.person);
        const bool conversation =
            shown->second.conversation == message.shown.conversation || anyChanged(damage.change, message.place);
        if (!person || !conversation)
            faults.push_back({Fault::LIVE_LOST, what + " is shown " + shown->second.described() + ", not " +
                                                    message.shown.described()});
    }
}

void SmsFlipOracle::checkDeletedMessages(const Damage &damage, std::vector<Fault> &faults) const
{
    std::map<long long, SmsPlace> recovered;
    for (const SmsShown &shown : damage.run.shown) {
        const long long id = messageOf(shown.row);
        if (id != 0 && !shown.live)
            recovered.emplace(id, shown.place);
    }
    for (const auto &entry : messages_) {
        const Message &message = entry.second;
        if (!message.recovered)
            continue;
        const auto shown = recovered.find(entry.first);
        if (shown == recovered.end()) {
            const bool changed = std::any_of(message.record.begin(), message.record.end(),
                                             [&](const std::pair<size_t, size_t> &place) {
                                                 return damage.change.changed(place.first, place.second);
                                             });
            if (!changed)
                faults.push_back({Fault::DELETED_LOST, nameOf(entry.first) + " is no longer recovered"});
        } else if (shown->second != message.shown && !anyChanged(damage.change, message.place)) {
            faults.push_back({Fault::DELETED_LOST, nameOf(entry.first) + " is recovered " + shown->second.described() +
                                                       ", not " + message.shown.described()});
        }
    }
}

void SmsFlipOracle::checkNamed(const Damage &damage, std::vector<Fault> &faults) const
{
    std::map<std::string, Departure> departures;
    std::vector<std::string> shownLive, read;
    for (const SmsRow &row : damage.read.messages)
        read.push_back(keyOf(row));
    for (const SmsShown &shown : damage.run.shown) {
        if (!shown.live)
            continue;
        shownLive.push_back(keyOf(shown.row));
        const SmsPlace place = damage.read.placeOf(shown.row.rowid, shown.row.handleId);
        if (place.person != shown.place.person)
            ++departures[HANDLE_TABLE].places;
        const long long group = damage.read.groupOf(shown.row.rowid);
        if (group != shown.chat) {
            const auto link = damage.read.chatOf.find(shown.row.rowid);
            const auto linked = damage.run.links.find(shown.row.rowid);
            const long long readLink = link == damage.read.chatOf.end() ? 0 : link->second;
            const long long resultLink = linked == damage.run.links.end() ? 0 : linked->second;
            ++departures[readLink != resultLink ? LINK_TABLE : MEMBER_TABLE].places;
        } else if (group != 0 && place.conversation != shown.place.conversation) {
            ++departures[CHAT_TABLE].names;
        }
    }
    departures[MESSAGE_TABLE].leftOut = missing(read, shownLive);
    departures[MESSAGE_TABLE].added = missing(shownLive, read);
    for (const auto &table : pages_) {
        departures[table.first].freed = static_cast<size_t>(std::count_if(
            table.second.begin(), table.second.end(), [&](unsigned page) { return damage.change.listedFree(page); }));
    }
    for (const auto &table : departures) {
        if (table.second.any() && !namesTable(damage.run.said, table.first))
            faults.push_back(
                {Fault::UNNAMED, "table " + table.first + " is not named: " + table.second.described()});
    }
}

} // namespace testsupport
