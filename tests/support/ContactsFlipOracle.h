#ifndef LOOMFIX_TESTS_CONTACTSFLIPORACLE_H
#define LOOMFIX_TESTS_CONTACTSFLIPORACLE_H

#include "DamageOracle.h"
#include "LogJudge.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Judges the address-book seeker's recovery of damaged copies of an
// address book: its rows of the full-text content table, live (normal) or
// not, each told apart by its first name and e-mail address and shown with
// its phone numbers. What the seeker says is its failure, or that of the
// file's header size.
class ContactsFlipOracle : public DamageOracle {
public:
    static const char *const CONTENT_TABLE;

    // Reads the address book at path and the seeker's recovery of it, run
    // in folder.
    ContactsFlipOracle(const std::string &path, const std::string &folder);

    std::string said(const std::string &damaged, const std::string &folder) const override;

protected:
    std::vector<Fault> judge(const std::string &damaged, const Change &change,
                             const std::string &folder) const override;

private:
    // A contact of the undamaged file: whether it is live, and then its
    // cell; its phone numbers as the recovery of the undamaged file shows
    // them; of a deleted one recovered there, where its e-mail address
    // lies in the file.
    struct Contact {
        bool live = false;
        FileStructure::Cell cell{0, 0, 0, 0};
        std::string phones;
        std::vector<std::pair<size_t, size_t>> record;
    };
    // One row of the seeker's, and one recovery.
    struct Row {
        bool live;
        std::string key;
        std::string email;
        std::string phones;
    };
    struct Run;
    struct Damage;

    Run recover(const std::string &bytes, const std::string &folder) const;
    // SQLite's read of the content table's contacts, up to where it fails.
    std::vector<std::string> sqliteContacts(const std::string &path) const;
    void checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const;
    void checkLiveContacts(const Damage &damage, std::vector<Fault> &faults) const;
    void checkDeletedContacts(const Damage &damage, std::vector<Fault> &faults) const;
    void checkNamed(const Damage &damage, std::vector<Fault> &faults) const;

    // By first name and e-mail address.
    std::map<std::string, Contact> contacts_;
    std::vector<unsigned> pages_;
    // Where the read of the content table has the first name and the e-mail
    // address.
    int firstColumn_ = 0;
    int emailColumn_ = 0;
};

// The address-book seeker as the judge of a database read with its log runs
// it: each contact by its names and e-mail address, shown with its phone
// column; what the seeker says is the failure of its seek and its refusal,
// log and departure incidents.
LogReader contactsLogReader();

// Writes the address book that the flip sweeps damage: the dropped-index
// book of iOS 15's 25 content columns on 1024-byte pages (or pageSize), its
// content table over several leaves; reservedBytes: see SqliteFixture.
const unsigned FLIP_SWEEP_BOOK_PAGE = 1024;
void writeFlipSweepBook(const std::string &path, unsigned pageSize = FLIP_SWEEP_BOOK_PAGE, unsigned reservedBytes = 0);

} // namespace testsupport

#endif
