#ifndef LOOMFIX_TESTS_FLIPORACLE_H
#define LOOMFIX_TESTS_FLIPORACLE_H

#include "ChatTreesAccount.h"
#include "FileStructure.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace swtest {

// A fault of sw's recovery of a damaged message database, against what the
// undamaged file holds and what SQLite itself reads of the damaged one.
struct Fault {
    enum Check : char {
        // A row shown live in a chat where it is no live row, or a live row
        // shown twice there.
        WRONG_LIVE = 'a',
        // A live row shown as deleted.
        LIVE_AS_DELETED = 'b',
        // A live row whose cell is whole, neither live in its chat nor among
        // the lost messages with its chat's table named; or among the lost
        // messages although only its own tree reaches its page and the
        // freelist does not list it.
        LIVE_LOST = 'c',
        // A deleted row that the undamaged file gives no longer recovered,
        // or a row of one chat shown in another.
        DELETED_LOST = 'd',
        // A chat whose rows depart from SQLite's read, or whose pages the
        // freelist lists, not named on the error output.
        UNNAMED = 'e',
        // No result database.
        FAILED = 'f',
    };
    Fault(Check check, std::string description, std::string kind = "")
        : check(check), description(std::move(description)), kind(std::move(kind))
    {
    }

    Check check;
    std::string description;
    // The kind of the first structural byte that the damage changed.
    std::string kind;
};

// Judges sw's recovery of damaged copies of an account's message database:
// the rows are told apart by their texts, the damage by the bytes that
// differ from the undamaged file. Faults are told per check, one line each.
class FlipOracle {
public:
    // Reads the account's file and sw's recovery of it, run in folder (not
    // the account's own: the run writes its copy of the file there).
    FlipOracle(const ChatTreesAccount &account, const std::string &folder);

    const std::string &undamaged() const { return undamaged_; }
    // The bytes the undamaged file's structure rests on.
    std::vector<testsupport::FileStructure::Byte> structuralBytes() const;
    // The faults of sw's recovery of damaged, run in folder (absolute, of
    // this run alone).
    std::vector<Fault> faults(const std::string &damaged, const std::string &folder) const;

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
    std::vector<std::pair<long long, std::string>> sqliteRead(const std::string &path, int chat) const;
    std::string nameOf(const RowKey &row) const;
    bool changed(const Damage &damage, size_t from, size_t to) const;
    std::string kindOf(const Damage &damage) const;
    void checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const;
    void checkLiveRows(const Damage &damage, std::vector<Fault> &faults) const;
    void checkDeletedRows(const Damage &damage, std::vector<Fault> &faults) const;
    void checkNamed(const Damage &damage, std::vector<Fault> &faults) const;

    const ChatTreesAccount &account_;
    std::string undamaged_;
    // The roots of the schema's tables, page 1's first; and which of them
    // each chat's is. The kinds of the structural bytes by offset.
    std::vector<unsigned> roots_;
    std::vector<size_t> treeOfChat_;
    std::map<size_t, std::string> kindAt_;
    std::map<RowKey, LiveCell> live_;
    // By chat: the pages of its tree.
    std::vector<std::vector<unsigned>> chatPages_;
    // The deleted rows sw recovers of the undamaged file, and where their
    // texts lie in it (start, end), each with the bytes of its record
    // around it.
    std::map<RowKey, std::vector<std::pair<size_t, size_t>>> recovered_;
};

} // namespace swtest

#endif
