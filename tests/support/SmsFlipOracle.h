#ifndef LOOMFIX_TESTS_SMSFLIPORACLE_H
#define LOOMFIX_TESTS_SMSFLIPORACLE_H

#include "DamageOracle.h"
#include "LogJudge.h"
#include "SmsFixture.h"
#include "SmsReading.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Judges the SMS seeker's recovery of damaged copies of an sms.db as the
// messages reader shows it: the rows of the result view that it keeps (none
// dated 2001 or earlier), each message in its conversation with its person
// (SmsReading tells what they are). Messages are told apart by their
// texts, those without text by ROWID and date. What the seeker says is the
// failure of its live reads and of its carving.
class SmsFlipOracle : public DamageOracle {
public:
    // The tables the seeker reads.
    static const std::vector<std::string> &tables();

    // Reads the sms.db at path, written of content, and the seeker's
    // recovery of it, run in folder.
    SmsFlipOracle(const SmsDbContent &content, const std::string &path, const std::string &folder);

    std::string said(const std::string &damaged, const std::string &folder) const override;

protected:
    std::vector<Fault> judge(const std::string &damaged, const Change &change,
                             const std::string &folder) const override;

private:
    // A message of the fixture: whether it is live in the undamaged file;
    // its text, or none, and date; the cells of the undamaged file that its
    // own row, its person and its place rest on: its handle's, its links',
    // its chat's and the chat's members'. Its conversation and person: for
    // a live message where the undamaged file's tables give them, for a
    // deleted one where the recovery of the undamaged file shows it, if it
    // does.
    struct Message {
        bool live = false;
        bool hasText = false;
        std::string text;
        long long date = 0;
        std::vector<FileStructure::Cell> own;
        std::vector<FileStructure::Cell> person;
        std::vector<FileStructure::Cell> place;
        SmsPlace shown;
        bool recovered = false;
        // Where the text of a recovered deleted message lies in the file.
        std::vector<std::pair<size_t, size_t>> record;
    };
    // One recovery: what the seeker says and what the reader shows.
    struct Run;
    // What one damaged file changes and shows.
    struct Damage;

    void readMessages(const SmsDbContent &content, const std::string &path);
    void readCells(const std::string &path);
    void readUndamagedRecovery(const std::string &folder);
    Run recover(const std::string &bytes, const std::string &folder) const;
    // Which message a row is, by its text, or without one by ROWID and date;
    // 0 for none.
    long long messageOf(const SmsRow &row) const;
    // What tells a row apart from the others: its message, or its text or
    // ROWID.
    std::string keyOf(const SmsRow &row) const;
    std::string nameOf(long long message) const;
    std::vector<FileStructure::Cell> cellsOf(const std::string &table, const std::vector<long long> &rowids) const;
    void checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const;
    void checkLiveMessages(const Damage &damage, std::vector<Fault> &faults) const;
    void checkDeletedMessages(const Damage &damage, std::vector<Fault> &faults) const;
    void checkNamed(const Damage &damage, std::vector<Fault> &faults) const;

    std::map<long long, Message> messages_;
    std::map<std::string, long long> byText_;
    // By table: its live cells by rowid, and the pages of its tree.
    std::map<std::string, std::map<long long, FileStructure::Cell>> cells_;
    std::map<std::string, std::vector<unsigned>> pages_;
};

// The SMS seeker as the judge of a database read with its log runs it: each
// message by its text, shown in its conversation with its person; what the
// seeker says is the failure of its seek, of its live reads and of its
// carving. The history's transient messages are those the log wrote and
// deleted again.
LogReader smsLogReader(const LoggedSmsDb &history);

// The sms.db that the flip sweeps damage: the group chats' history of
// handles and messages over several leaves each on 512-byte pages, the
// message table's tree of three levels.
SmsDbContent flipSweepSmsContent();

} // namespace testsupport

#endif
