/*
 * Runs sw in this process on damaged bytes of an account's message database and tells where its
 * result departs from what the undamaged file holds. The constructor ties SQLite's rows to their
 * cells in the b-trees and notes which deleted rows sw recovers; judge then only reads these
 * tables. For one damaged file it works out which live cells were changed, what sw shows and what
 * SQLite still reads, and hands this to four checks that append faults to one list. The log reader
 * makes the same run and turns it into rows with a key and a place, in the form in which SQLite's
 * own read is given.
 */
#include "FlipOracle.h"

#include "SqliteFixture.h"
#include "SwContract.h"
#include "SwInProcess.h"
#include "TempDir.h"

#include <algorithm>

namespace swtest {

namespace {

using testsupport::FileStructure;
using testsupport::printable;
using Shown = ChatTreesAccount::Shown;

// A chat's rows as SQLite reads them: each by its rowid (MesLocalID) and
// its text, taken by its place in the records (after the rowid, TableVer,
// MesLocalID, MesSvrID, CreateTime), whatever names a damaged declaration
// gives the columns.
const char *const CHAT_ROWS = "SELECT rowid, * FROM ";
// SQLite counts result columns from 0: the rowid selected first is 0, the four columns before the
// text are 1 to 4.
const int TEXT_PLACE = 5;

// These names are both the places that rows are compared by and the first part of rowKey, so one
// wording must serve for both.
std::string chatName(int chat)
{
    // The two special values are taken out first; any other number is printed as it is, so the
    // first table gives "chat 0".
    if (chat == ChatTreesAccount::LOST)
        return "the lost messages";
    return chat == ChatTreesAccount::OTHER_CHAT ? "a chat of no table" : "chat " + std::to_string(chat);
}

[[noreturn]] void fixtureFails(const std::string &what)
{
    testsupport::oracleFixtureFails("FlipOracle", what);
}

// Row 17 of chat 2 gives "chat 2 row 17". samePlace cuts the key at " row ", so the two must
// change together.
std::string rowKey(const ChatTreesAccount::Row &row)
{
    return chatName(row.chat) + " row " + std::to_string(row.rowid);
}

// A deleted message is where it should be at a place it was at, or in its
// own chat.
bool samePlace(const testsupport::ShownRow &was, const testsupport::ShownRow &shown)
{
    // For the key "chat 2 row 17" the cut is at 6 and "chat 2" is compared with the whole place,
    // so the place "chat 21" does not match. A key without " row ", as a bare text may be, can
    // only match by the place it was at.
    const size_t row = shown.key.find(" row ");
    return shown.place == was.place || (row != std::string::npos && shown.key.compare(0, row, shown.place) == 0);
}

// With a log the run takes the file's own folder, where the log lies; without one it takes an
// empty folder, so that no log of another file is read along.
testsupport::ReaderRun recoverWithLog(const ChatTreesAccount &account, const std::string &path,
                                      const std::string &walPath)
{
    const testsupport::TempDir copy;
    // The path must hold a slash: rfind would otherwise give npos and the whole path would be
    // taken for the folder.
    const std::string folder = walPath.empty() ? copy.path() : path.substr(0, path.rfind('/'));
    const SwOutcome outcome = recoverInProcess(folder, testsupport::readFile(path));
    testsupport::ReaderRun run;
    run.said = outcome.said;
    // An empty result is how a failed run is told; its shown rows then stay empty and only the
    // text is kept.
    run.succeeded = !outcome.result.empty();
    if (run.succeeded)
        run.shown = shownChats(account, outcome.result);
    return run;
}

} // namespace

// The functions returned hold the account by reference, so it must outlive the reader. The members
// are set by position, so their order here must follow LogReader's.
testsupport::LogReader swLogReader(const ChatTreesAccount &account)
{
    return {[&account](const std::string &path, const std::string &walPath) {
                return recoverWithLog(account, path, walPath);
            },
            [&account](sqlite3 *db) { return readChats(account, db); },
            samePlace,
            {},
            chatName(ChatTreesAccount::LOST),
            [&account](const std::string &table) {
                // The rows of a table that is none of the account's chats
                // (dropped, or made in the log) are shown in no chat of its.
                const auto own = std::find(account.tables().begin(), account.tables().end(), table);
                // The place in tables() is the chat's number, as in readChats, so the same table
                // gets the same name from both.
                return own == account.tables().end() ? std::string()
                                                     : chatName(static_cast<int>(own - account.tables().begin()));
            }};
}

// The key tells whose row it is and the place where it is shown, and the two may differ: row 5 of
// chat 1 shown in chat 3 has the key "chat 1 row 5" and the place "chat 3". A row the account does
// not know has its text as key.
std::vector<testsupport::ShownRow> shownChats(const ChatTreesAccount &account, const std::string &resultDb)
{
    std::vector<testsupport::ShownRow> rows;
    for (const Shown &shown : account.shownRows(resultDb))
        rows.push_back({shown.known ? rowKey(shown.row) : shown.text, chatName(shown.chat), shown.live, shown.text, "",
                        shown.known || account.isDroppedRow(shown.text)});
    return rows;
}

// Builds keys and places with the same helpers as shownChats, so that the two lists can be
// compared entry by entry. Every row read here is live.
std::vector<testsupport::ShownRow> readChats(const ChatTreesAccount &account, sqlite3 *db)
{
    std::vector<std::string> tables;
    // An underscore stands for any one character in LIKE; the escape makes it match only itself.
    testsupport::sqliteRead(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Chat\\_%' ESCAPE '\\'",
                            [&tables](sqlite3_stmt *row) { tables.push_back(testsupport::columnText(row, 0)); });
    std::vector<testsupport::ShownRow> rows;
    for (const std::string &table : tables) {
        const auto own = std::find(account.tables().begin(), account.tables().end(), table);
        // A table that is none of the account's has no number, and its rows are keyed by text
        // below: a rowid says nothing without a known chat.
        const int chat = own == account.tables().end() ? ChatTreesAccount::OTHER_CHAT
                                                       : static_cast<int>(own - account.tables().begin());
        testsupport::sqliteRead(db, CHAT_ROWS + table, [&](sqlite3_stmt *row) {
            const std::string text = testsupport::columnText(row, TEXT_PLACE);
            const std::string key = chat >= 0 ? rowKey({chat, testsupport::columnInteger(row, 0)}) : text;
            rows.push_back({key, chatName(chat), true, text, ""});
        });
    }
    return rows;
}

// What one damaged file changes and shows.
struct FlipOracle::Damage : Change {
    // Starts from the change alone; judge fills the other members before the first check runs, and
    // the checks get it const.
    explicit Damage(const Change &change) : Change(change) {}

    // The live rows whose cells hold a changed byte, and their number by chat.
    std::set<RowKey> changedCells;
    // Sized at once for all chats, since judge counts into it by chat number.
    std::vector<int> changedCellsOf = std::vector<int>(ChatTreesAccount::CHATS, 0);
    std::vector<Shown> shown;
    std::string said;
    // By chat: SQLite's read of its table, up to where it fails.
    std::vector<std::vector<std::string>> read;

    // A table counts as named when its name stands anywhere in what sw said.
    bool names(const std::string &table) const { return said.find(table) != std::string::npos; }
};

// The account is held by reference and must outlive the oracle. The tables filled here are not
// changed afterwards, as judge and the checks are const.
FlipOracle::FlipOracle(const ChatTreesAccount &account, const std::string &folder)
    : DamageOracle(account.path()), account_(account)
{
    readUndamaged();
    readUndamagedRecovery(folder);
}

// Makes a full run of its own and keeps only the text, which is there for a failed run too.
std::string FlipOracle::said(const std::string &damaged, const std::string &folder) const
{
    return recoverInProcess(folder, damaged).said;
}

// Reads each chat twice, through SQLite and through the b-tree's child pointers, and stops when
// the two or the account's own list disagree: every later verdict rests on these cells.
void FlipOracle::readUndamaged()
{
    const std::string &path = account_.path();
    const FileStructure structure(undamaged());
    // Chats are taken in number order, so the entry pushed for each lands at the index equal to
    // its number.
    for (int chat = 0; chat < ChatTreesAccount::CHATS; ++chat) {
        const unsigned root = testsupport::rootPageOf(path, account_.tables()[static_cast<size_t>(chat)]);
        treeOfChat_.push_back(treeOf(root));
        chatPages_.push_back(structure.treePages(root));
        std::map<long long, std::string> texts;
        for (const auto &row : chatRead(path, chat))
            texts[row.first] = row.second;
        for (const FileStructure::Cell &cell : structure.leafCells(root)) {
            // A leaf cell whose rowid SQLite did not return would leave a live row without a text.
            const auto text = texts.find(cell.rowid);
            if (text == texts.end())
                fixtureFails("no row " + std::to_string(cell.rowid) + " in chat " + std::to_string(chat));
            live_[{chat, cell.rowid}] = {cell, text->second};
        }
        for (const auto &row : account_.rowsOf(chat)) {
            // The account's flag says whether a row is live. It must agree with the cells both
            // ways: a live row without a cell fails, and so does a deleted row that still has one.
            if (row.second != (live_.count({chat, row.first}) == 1))
                fixtureFails("the cells of chat " + std::to_string(chat) + " are not its live rows");
        }
    }
}

void FlipOracle::readUndamagedRecovery(const std::string &folder)
{
    const SwOutcome outcome = recoverInProcess(folder, undamaged());
    if (outcome.result.empty())
        fixtureFails("sw fails on the undamaged file: " + outcome.said);
    for (const Shown &shown : account_.shownRows(outcome.result)) {
        // Only deleted rows that sw puts in their own chat or among the lost messages become
        // expectations; one shown in another chat is not asked of a damaged file.
        if (shown.live || !shown.known || (shown.chat != shown.row.chat && shown.chat != ChatTreesAccount::LOST))
            continue;
        // The entry is made even when no place is found, and a row shown more than once gathers
        // the places of each showing. With no places, no change can excuse the row's loss in
        // checkDeletedRows.
        std::vector<std::pair<size_t, size_t>> &places = recovered_[shown.row];
        const auto found = testsupport::recordPlaces(undamaged(), shown.text);
        places.insert(places.end(), found.begin(), found.end());
    }
}

std::vector<std::pair<long long, std::string>> FlipOracle::chatRead(const std::string &path, int chat) const
{
    std::vector<std::pair<long long, std::string>> rows;
    testsupport::sqliteRead(path, CHAT_ROWS + account_.tables()[static_cast<size_t>(chat)], [&rows](sqlite3_stmt *row) {
        rows.push_back({testsupport::columnInteger(row, 0), testsupport::columnText(row, TEXT_PLACE)});
    });
    return rows;
}

// A rowid the account does not list is called deleted, the same as one it lists as not live.
std::string FlipOracle::nameOf(const RowKey &row) const
{
    const auto rows = account_.rowsOf(row.chat).find(row.rowid);
    const bool live = rows != account_.rowsOf(row.chat).end() && rows->second;
    return "chat " + std::to_string(row.chat) + "'s " + (live ? "live" : "deleted") + " row " +
           std::to_string(row.rowid);
}

std::vector<Fault> FlipOracle::judge(const std::string &damaged, const Change &change,
                                     const std::string &folder) const
{
    Damage damage(change);
    const SwOutcome outcome = recoverInProcess(folder, damaged);
    // Without a result there is nothing to compare, so the failure's faults stand alone and no
    // check runs.
    if (outcome.result.empty())
        return testsupport::failureFaults(folder + "/" + swcontract::MESSAGE_DB, outcome.said);
    for (const auto &row : live_) {
        // Changed cells are settled before the checks, which excuse a row by its cell: damage
        // elsewhere, such as in a parent page, is no excuse in itself.
        if (damage.changed(row.second.cell)) {
            damage.changedCells.insert(row.first);
            ++damage.changedCellsOf[static_cast<size_t>(row.first.chat)];
        }
    }
    damage.shown = account_.shownRows(outcome.result);
    damage.said = outcome.said;
    // The run has left the damaged file in the folder under this name, so SQLite reads the same
    // bytes as sw did.
    const std::string copy = folder + "/" + swcontract::MESSAGE_DB;
    for (int chat = 0; chat < ChatTreesAccount::CHATS; ++chat) {
        damage.read.emplace_back();
        for (auto &row : chatRead(copy, chat))
            damage.read.back().push_back(std::move(row.second));
    }

    // The checks do not depend on each other; their order only sets the order of the faults.
    std::vector<Fault> faults;
    checkLiveShown(damage, faults);
    checkLiveRows(damage, faults);
    checkDeletedRows(damage, faults);
    checkNamed(damage, faults);
    return faults;
}

// Passes each live row of the undamaged file once in its own chat. Any other row shown live in a
// chat is a fault unless a changed cell of that chat accounts for it.
void FlipOracle::checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const
{
    // A changed cell may read as a row that no text names: one such row of
    // its chat is let pass per changed cell.
    std::vector<int> excused = damage.changedCellsOf;
    std::set<RowKey> seen;
    for (const Shown &shown : damage.shown) {
        // Live rows among the lost messages are judged by checkLiveRows instead.
        if (!shown.live || shown.chat == ChatTreesAccount::LOST)
            continue;
        const bool own = shown.known && shown.row.chat == shown.chat && live_.count(shown.row) == 1;
        // The insert fails at the second showing, which then goes on to be excused or reported as
        // shown twice.
        if (own && seen.insert(shown.row).second)
            continue;
        const bool changedRow = !shown.known || damage.changedCells.count(shown.row) == 1;
        if (changedRow && shown.chat >= 0 && excused[static_cast<size_t>(shown.chat)] > 0) {
            // With two changed cells in a chat, two such rows pass and a third is a fault.
            --excused[static_cast<size_t>(shown.chat)];
            continue;
        }
        const std::string what = shown.known                         ? nameOf(shown.row)
                                 : account_.isDroppedRow(shown.text) ? "a dropped chat's row"
                                                                     : "a row of no chat " + printable(shown.text);
        faults.push_back({Fault::WRONG_LIVE, what + (own ? " shown twice live in " : " shown live in ") +
                                                 chatName(shown.chat)});
    }
}

// Gathers first where each live row was shown, then asks of each unchanged one that it is live in
// its chat. A row found there passes even if it is also among the lost messages.
void FlipOracle::checkLiveRows(const Damage &damage, std::vector<Fault> &faults) const
{
    std::set<RowKey> liveInChat, liveLost;
    for (const Shown &shown : damage.shown) {
        if (!shown.known || live_.count(shown.row) == 0)
            continue;
        // Told for each showing, so a row shown deleted twice gives two faults.
        if (!shown.live && damage.changedCells.count(shown.row) == 0)
            faults.push_back({Fault::LIVE_AS_DELETED, nameOf(shown.row) + " shown deleted in " + chatName(shown.chat)});
        if (shown.live && shown.chat == shown.row.chat)
            liveInChat.insert(shown.row);
        if (shown.live && shown.chat == ChatTreesAccount::LOST)
            liveLost.insert(shown.row);
    }
    for (const auto &row : live_) {
        if (damage.changedCells.count(row.first) == 1 || liveInChat.count(row.first) == 1)
            continue;
        const int chat = row.first.chat;
        const unsigned page = row.second.cell.page;
        const std::string where = nameOf(row.first) + " of page " + std::to_string(page);
        // From here the row is missing from its chat, and at most one fault is told: shown nowhere
        // live, then lost without a warning, then lost without need.
        if (liveLost.count(row.first) == 0) {
            faults.push_back({Fault::LIVE_LOST, where + " is live neither in its chat nor among the lost messages"});
            continue;
        }
        if (!damage.names(account_.tables()[static_cast<size_t>(chat)])) {
            faults.push_back({Fault::LIVE_LOST, where + " is among the lost messages, its table not named"});
            continue;
        }
        // Being lost is accepted, once the table is named, when the damage lets another tree reach
        // the page or puts it on the freelist: its owner is then in doubt.
        if (damage.reachedByAlone(page, treeOfChat_[static_cast<size_t>(chat)]) && !damage.listedFree(page))
            faults.push_back({Fault::LIVE_LOST, where + ", which only its own tree reaches, is among the lost messages"});
    }
}

void FlipOracle::checkDeletedRows(const Damage &damage, std::vector<Fault> &faults) const
{
    std::set<RowKey> recovered;
    for (const Shown &shown : damage.shown) {
        if (shown.chat == ChatTreesAccount::LOST) {
            // A deleted row among the lost messages still counts as recovered. A live one is left
            // to the other checks.
            if (!shown.live && shown.known)
                recovered.insert(shown.row);
            continue;
        }
        // A known row in a chat not its own is a fault whether live or deleted, and here no
        // changed cell excuses it.
        if (shown.known && shown.row.chat != shown.chat)
            faults.push_back({Fault::DELETED_LOST, nameOf(shown.row) +
                                                       (shown.live ? " shown live in " : " shown deleted in ") +
                                                       chatName(shown.chat)});
        else if (!shown.known && account_.isDroppedRow(shown.text))
            faults.push_back({Fault::DELETED_LOST, "a dropped chat's row shown in " + chatName(shown.chat)});
        else if (!shown.live && shown.known)
            recovered.insert(shown.row);
    }
    for (const auto &row : recovered_) {
        if (recovered.count(row.first) == 1)
            continue;
        const auto &places = row.second;
        // One changed place is enough to excuse the row: with two copies in the file, a change to
        // either lets it go missing.
        const bool bytesChanged = std::any_of(places.begin(), places.end(), [&](const std::pair<size_t, size_t> &place) {
            return damage.changed(place.first, place.second);
        });
        if (!bytesChanged)
            faults.push_back({Fault::DELETED_LOST, nameOf(row.first) + " is no longer recovered"});
    }
}

// A chat whose table sw does not name was in effect reported as sound, so its live rows must be
// those SQLite reads, none of its rows may be lost and none of its pages may be on the freelist.
void FlipOracle::checkNamed(const Damage &damage, std::vector<Fault> &faults) const
{
    for (int chat = 0; chat < ChatTreesAccount::CHATS; ++chat) {
        const std::string &table = account_.tables()[static_cast<size_t>(chat)];
        if (damage.names(table))
            continue;
        std::vector<std::string> shownLive;
        size_t liveLost = 0;
        for (const Shown &shown : damage.shown) {
            if (shown.live && shown.chat == chat)
                shownLive.push_back(shown.text);
            if (shown.live && shown.chat == ChatTreesAccount::LOST && shown.known && shown.row.chat == chat)
                ++liveLost;
        }
        const std::vector<std::string> &read = damage.read[static_cast<size_t>(chat)];
        // The two directions are counted apart: if SQLite reads a, b, c and sw shows a, b, d, one
        // row is left out and one is added. Comparing sizes alone would find nothing.
        const size_t leftOut = testsupport::missing(read, shownLive);
        const size_t added = testsupport::missing(shownLive, read);
        const std::vector<unsigned> &pages = chatPages_[static_cast<size_t>(chat)];
        // Counts pages the undamaged tree held that the damaged file lists as free.
        const auto freed =
            std::count_if(pages.begin(), pages.end(), [&](unsigned page) { return damage.listedFree(page); });
        // Any one of the four counts is enough, and they make a single fault per chat.
        if (leftOut + added + liveLost + static_cast<size_t>(freed) > 0)
            faults.push_back({Fault::UNNAMED, "chat " + std::to_string(chat) + "'s table is not named: of SQLite's read " +
                                                  std::to_string(leftOut) + " rows left out, " + std::to_string(added) +
                                                  " added; " + std::to_string(liveLost) + " live rows lost, " +
                                                  std::to_string(freed) + " pages on the freelist"});
    }
}

} // namespace swtest
