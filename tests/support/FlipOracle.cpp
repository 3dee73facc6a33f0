#include "FlipOracle.h"

#include "SqliteFixture.h"
#include "SwContract.h"
#include "SwInProcess.h"
#include "TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace swtest {

namespace {

using testsupport::FileStructure;
using Shown = ChatTreesAccount::Shown;

const unsigned SCHEMA_ROOT = 1;
// The bytes of a deleted record around its text: before it the record
// header, the values before the message and what is left of the cell's
// header; after it the last values and an overflow page's number.
const size_t RECORD_LEAD = 24;
const size_t RECORD_TAIL = 8;
// How much of an unknown text a fault shows.
const size_t TEXT_SHOWN = 24;

std::string chatName(int chat)
{
    if (chat == ChatTreesAccount::LOST)
        return "the lost messages";
    return chat == ChatTreesAccount::OTHER_CHAT ? "a chat of no table" : "chat " + std::to_string(chat);
}

std::string printable(const std::string &text)
{
    std::string shown;
    for (size_t i = 0; i < text.size() && i < TEXT_SHOWN; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += c >= ' ' && c < 0x7F && c != '"' ? static_cast<char>(c) : '?';
    }
    return "\"" + shown + (text.size() > TEXT_SHOWN ? "...\"" : "\"");
}

// The number of values of one list not matched by an equal value of the
// other: those of `of` missing from `in`.
size_t missing(std::vector<std::string> of, std::vector<std::string> in)
{
    std::sort(of.begin(), of.end());
    std::sort(in.begin(), in.end());
    std::vector<std::string> left;
    std::set_difference(of.begin(), of.end(), in.begin(), in.end(), std::back_inserter(left));
    return left.size();
}

[[noreturn]] void fixtureFails(const std::string &what)
{
    std::fprintf(stderr, "FlipOracle: %s\n", what.c_str());
    std::abort();
}

} // namespace

// What one damaged file changes and shows.
struct FlipOracle::Damage {
    // The offsets whose bytes differ from the undamaged file's, ascending.
    std::vector<size_t> changedAt;
    // The live rows whose cells hold a changed byte, and their number by chat.
    std::set<RowKey> changedCells;
    std::vector<int> changedCellsOf = std::vector<int>(ChatTreesAccount::CHATS, 0);
    std::vector<Shown> shown;
    std::string said;
    // By chat: SQLite's read of its table, up to where it fails.
    std::vector<std::vector<std::string>> read;
    // By page: the trees that reach it by child pointers, and whether the
    // freelist lists it.
    std::vector<std::vector<size_t>> treesOf;
    std::vector<bool> free;

    bool names(const std::string &table) const { return said.find(table) != std::string::npos; }
};

FlipOracle::FlipOracle(const ChatTreesAccount &account, const std::string &folder)
    : account_(account), undamaged_(testsupport::readFile(account.path()))
{
    readUndamaged();
    for (const FileStructure::Byte &byte : structuralBytes())
        kindAt_[byte.offset] = byte.kind;
    readUndamagedRecovery(folder);
}

void FlipOracle::readUndamaged()
{
    const std::string &path = account_.path();
    roots_ = {SCHEMA_ROOT};
    for (unsigned root : testsupport::queryPages(path, "SELECT rootpage FROM sqlite_master WHERE type = 'table'"))
        roots_.push_back(root);
    const FileStructure structure(undamaged_);
    for (int chat = 0; chat < ChatTreesAccount::CHATS; ++chat) {
        const unsigned root = testsupport::rootPageOf(path, account_.tables()[static_cast<size_t>(chat)]);
        treeOfChat_.push_back(static_cast<size_t>(std::find(roots_.begin(), roots_.end(), root) - roots_.begin()));
        chatPages_.push_back(structure.treePages(root));
        std::map<long long, std::string> texts;
        for (const auto &row : sqliteRead(path, chat))
            texts[row.first] = row.second;
        for (const FileStructure::Cell &cell : structure.leafCells(root)) {
            const auto text = texts.find(cell.rowid);
            if (text == texts.end())
                fixtureFails("no row " + std::to_string(cell.rowid) + " in chat " + std::to_string(chat));
            live_[{chat, cell.rowid}] = {cell, text->second};
        }
        for (const auto &row : account_.rowsOf(chat)) {
            if (row.second != (live_.count({chat, row.first}) == 1))
                fixtureFails("the cells of chat " + std::to_string(chat) + " are not its live rows");
        }
    }
}

void FlipOracle::readUndamagedRecovery(const std::string &folder)
{
    const SwOutcome outcome = recoverInProcess(folder, undamaged_);
    if (outcome.result.empty())
        fixtureFails("sw fails on the undamaged file: " + outcome.said);
    for (const Shown &shown : account_.shownRows(outcome.result)) {
        if (shown.live || !shown.known || (shown.chat != shown.row.chat && shown.chat != ChatTreesAccount::LOST))
            continue;
        std::vector<std::pair<size_t, size_t>> &places = recovered_[shown.row];
        for (size_t at = undamaged_.find(shown.text); at != std::string::npos; at = undamaged_.find(shown.text, at + 1))
            places.push_back({at > RECORD_LEAD ? at - RECORD_LEAD : 0, at + shown.text.size() + RECORD_TAIL});
    }
}

std::vector<std::pair<long long, std::string>> FlipOracle::sqliteRead(const std::string &path, int chat) const
{
    std::vector<std::pair<long long, std::string>> rows;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    const std::string sql = "SELECT MesLocalID, Message FROM " + account_.tables()[static_cast<size_t>(chat)];
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const void *text = sqlite3_column_blob(statement, 1);
            rows.push_back({sqlite3_column_int64(statement, 0),
                            text ? std::string(static_cast<const char *>(text),
                                               static_cast<size_t>(sqlite3_column_bytes(statement, 1)))
                                 : std::string()});
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::vector<FileStructure::Byte> FlipOracle::structuralBytes() const
{
    return FileStructure(undamaged_).structuralBytes(roots_);
}

std::string FlipOracle::nameOf(const RowKey &row) const
{
    const auto rows = account_.rowsOf(row.chat).find(row.rowid);
    const bool live = rows != account_.rowsOf(row.chat).end() && rows->second;
    return "chat " + std::to_string(row.chat) + "'s " + (live ? "live" : "deleted") + " row " +
           std::to_string(row.rowid);
}

bool FlipOracle::changed(const Damage &damage, size_t from, size_t to) const
{
    const auto at = std::lower_bound(damage.changedAt.begin(), damage.changedAt.end(), from);
    return at != damage.changedAt.end() && *at < to;
}

std::vector<Fault> FlipOracle::faults(const std::string &damaged, const std::string &folder) const
{
    Damage damage;
    for (size_t at = 0; at < damaged.size() || at < undamaged_.size(); ++at) {
        if (at >= damaged.size() || at >= undamaged_.size() || damaged[at] != undamaged_[at])
            damage.changedAt.push_back(at);
    }
    const SwOutcome outcome = recoverInProcess(folder, damaged);
    if (outcome.result.empty())
        return {{Fault::FAILED, "no result: " + outcome.said, kindOf(damage)}};
    for (const auto &row : live_) {
        if (changed(damage, row.second.cell.start, row.second.cell.end)) {
            damage.changedCells.insert(row.first);
            ++damage.changedCellsOf[static_cast<size_t>(row.first.chat)];
        }
    }
    damage.shown = account_.shownRows(outcome.result);
    damage.said = outcome.said;
    const std::string copy = folder + "/" + swcontract::MESSAGE_DB;
    for (int chat = 0; chat < ChatTreesAccount::CHATS; ++chat) {
        damage.read.emplace_back();
        for (auto &row : sqliteRead(copy, chat))
            damage.read.back().push_back(std::move(row.second));
    }
    const FileStructure structure(damaged);
    damage.treesOf.resize(structure.pages() + 1);
    damage.free.resize(structure.pages() + 1, false);
    for (size_t tree = 0; tree < roots_.size(); ++tree) {
        for (unsigned page : structure.treePages(roots_[tree]))
            damage.treesOf[page].push_back(tree);
    }
    for (unsigned page : structure.freelistPages())
        damage.free[page] = true;

    std::vector<Fault> faults;
    checkLiveShown(damage, faults);
    checkLiveRows(damage, faults);
    checkDeletedRows(damage, faults);
    checkNamed(damage, faults);
    for (Fault &fault : faults)
        fault.kind = kindOf(damage);
    return faults;
}

std::string FlipOracle::kindOf(const Damage &damage) const
{
    for (size_t at : damage.changedAt) {
        const auto kind = kindAt_.find(at);
        if (kind != kindAt_.end())
            return kind->second;
    }
    return damage.changedAt.empty() ? "no damage" : "no structural byte";
}

void FlipOracle::checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const
{
    // A changed cell may read as a row that no text names: one such row of
    // its chat is let pass per changed cell.
    std::vector<int> excused = damage.changedCellsOf;
    std::set<RowKey> seen;
    for (const Shown &shown : damage.shown) {
        if (!shown.live || shown.chat == ChatTreesAccount::LOST)
            continue;
        const bool own = shown.known && shown.row.chat == shown.chat && live_.count(shown.row) == 1;
        if (own && seen.insert(shown.row).second)
            continue;
        const bool changedRow = !shown.known || damage.changedCells.count(shown.row) == 1;
        if (changedRow && shown.chat >= 0 && excused[static_cast<size_t>(shown.chat)] > 0) {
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

void FlipOracle::checkLiveRows(const Damage &damage, std::vector<Fault> &faults) const
{
    std::set<RowKey> liveInChat, liveLost;
    for (const Shown &shown : damage.shown) {
        if (!shown.known || live_.count(shown.row) == 0)
            continue;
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
        if (liveLost.count(row.first) == 0) {
            faults.push_back({Fault::LIVE_LOST, where + " is live neither in its chat nor among the lost messages"});
            continue;
        }
        if (!damage.names(account_.tables()[static_cast<size_t>(chat)])) {
            faults.push_back({Fault::LIVE_LOST, where + " is among the lost messages, its table not named"});
            continue;
        }
        const bool ownTreeAlone = page < damage.treesOf.size() && damage.treesOf[page].size() == 1
                                  && damage.treesOf[page].front() == treeOfChat_[static_cast<size_t>(chat)];
        if (ownTreeAlone && !damage.free[page])
            faults.push_back({Fault::LIVE_LOST, where + ", which only its own tree reaches, is among the lost messages"});
    }
}

void FlipOracle::checkDeletedRows(const Damage &damage, std::vector<Fault> &faults) const
{
    std::set<RowKey> recovered;
    for (const Shown &shown : damage.shown) {
        if (shown.chat == ChatTreesAccount::LOST) {
            if (!shown.live && shown.known)
                recovered.insert(shown.row);
            continue;
        }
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
        const bool bytesChanged = std::any_of(places.begin(), places.end(), [&](const std::pair<size_t, size_t> &place) {
            return changed(damage, place.first, place.second);
        });
        if (!bytesChanged)
            faults.push_back({Fault::DELETED_LOST, nameOf(row.first) + " is no longer recovered"});
    }
}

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
        const size_t leftOut = missing(read, shownLive);
        const size_t added = missing(shownLive, read);
        const std::vector<unsigned> &pages = chatPages_[static_cast<size_t>(chat)];
        const auto freed = std::count_if(pages.begin(), pages.end(), [&](unsigned page) {
            return page < damage.free.size() && damage.free[page];
        });
        if (leftOut + added + liveLost + static_cast<size_t>(freed) > 0)
            faults.push_back({Fault::UNNAMED, "chat " + std::to_string(chat) + "'s table is not named: of SQLite's read " +
                                                  std::to_string(leftOut) + " rows left out, " + std::to_string(added) +
                                                  " added; " + std::to_string(liveLost) + " live rows lost, " +
                                                  std::to_string(freed) + " pages on the freelist"});
    }
}

} // namespace swtest
