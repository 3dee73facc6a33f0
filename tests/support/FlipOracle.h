#ifndef LOOMFIX_TESTS_FLIPORACLE_H
#define LOOMFIX_TESTS_FLIPORACLE_H

#include "ChatTreesAccount.h"
#include "DamageOracle.h"
#include "LogJudge.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace swtest {

using testsupport::Fault;

// Judges sw's recovery of damaged copies of an account's message database:
// the rows are told apart by their texts. Each chat is a row's place, the
// lost messages its place of lost rows. Faults are told per check, one line
// each.
class FlipOracle : public testsupport::DamageOracle {
public:
    // Reads the account's file and sw's recovery of it, run in folder (not
    // the account's own: the run writes its copy of the file there).
    FlipOracle(const ChatTreesAccount &account, const std::string &folder);

    std::string said(const std::string &damaged, const std::string &folder) const override;

protected:
    std::vector<Fault> judge(const std::string &damaged, const Change &change,
                             const std::string &folder) const override;

private:
    using RowKey = ChatTreesAccount::Row;
    // A live row of the undamaged file: its cell, text and chat.
    struct LiveCell {
        testsupport::FileStructure::Cell cell;
        std::string text;
    };
    // What one damaged file shows.
    struct Damage;

    void readUndamaged();
    void readUndamagedRecovery(const std::string &folder);
    // SQLite's read of a chat's table (rowid, message) up to where it fails.
    std::vector<std::pair<long long, std::string>> chatRead(const std::string &path, int chat) const;
    std::string nameOf(const RowKey &row) const;
    void checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const;
    void checkLiveRows(const Damage &damage, std::vector<Fault> &faults) const;
    void checkDeletedRows(const Damage &damage, std::vector<Fault> &faults) const;
    void checkNamed(const Damage &damage, std::vector<Fault> &faults) const;

    const ChatTreesAccount &account_;
    // By chat: which of the roots its table's is.
    std::vector<size_t> treeOfChat_;
    std::map<RowKey, LiveCell> live_;
    // By chat: the pages of its tree.
    std::vector<std::vector<unsigned>> chatPages_;
    // The deleted rows sw recovers of the undamaged file, and where their
    // texts lie in it (start, end), each with the bytes of its record
    // around it.
    std::map<RowKey, std::vector<std::pair<size_t, size_t>>> recovered_;
};

// sw as the judge of a database read with its log runs it, in this process:
// each message of the account's chats by its chat and row (another by its
// text), shown in its chat, among the lost messages or in a chat of no
// table of the account's; a deleted one is where it should be at a place it
// was at, or in its own chat. sw reads the folder of the file, MM.sqlite
// with its log beside it; a file alone of another name (the twin) from a
// copy in a folder of its own. What it says is its warning.
testsupport::LogReader swLogReader(const ChatTreesAccount &account);
// The reader's parts: what a result database shows, and SQLite's read of
// every chat table on a connection.
std::vector<testsupport::ShownRow> shownChats(const ChatTreesAccount &account, const std::string &resultDb);
std::vector<testsupport::ShownRow> readChats(const ChatTreesAccount &account, sqlite3 *db);

} // namespace swtest

#endif
