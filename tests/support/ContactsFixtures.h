#ifndef LOOMFIX_TESTS_CONTACTSFIXTURES_H
#define LOOMFIX_TESTS_CONTACTSFIXTURES_H

#include "AddressBookFixture.h"
#include "WalFixture.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One contact of a fixture address book: its docid, its full-text columns
// ("First", "Phone", ...; the others stay NULL) and whether it is deleted
// once every contact is written.
struct FixtureContact {
    long long docid;
    std::map<std::string, std::string> columns;
    bool deleted;
};

// The bytes of an address book of 1024-byte pages holding the contacts.
std::string addressBookBytes(const std::vector<FixtureContact> &contacts);

// Writes an address book of pages of pageSize bytes: `contacts` contacts
// (docid i: "First<i>" "Last", four forms of one phone number and
// "user<i>@example.com"), every `deletedEvery`-th deleted, beside an older
// index of the same layout (`oldRows` rows "Gone" "Old" of e-mail
// "old<n>@example.com") and a table of another shape, both dropped: their
// leaves are on the freelist, rows and all. reservedBytes: see SqliteFixture;
// columns: the full-text columns of both indexes (see AddressBookFixture).
void writeDroppedIndexBook(const std::string &path, unsigned pageSize, unsigned contacts, unsigned deletedEvery,
                           unsigned oldRows = 200, unsigned reservedBytes = 0,
                           const std::vector<std::string> &columns = AB_COLUMNS_IOS14);

// An address book of iOS 15 or 16 (the persons' tables beside the
// full-text index of 25 columns, pages of 4096 bytes unless told) whose
// newest changes are in its log. The checkpointed contacts, some deleted before the
// checkpoint, and the table ABRecent of `recentRows` rows; then in the
// log, each a commit of its own in this order: ABRecent dropped, each of
// the removed contacts deleted, each edited contact written anew (its old
// version deleted), and the added contacts in one transaction.
struct LoggedBook {
    unsigned pageSize = 4096;
    std::vector<FixtureContact> checkpointed;
    unsigned recentRows = 0;
    std::vector<long long> removed;
    std::vector<FixtureContact> edited;
    std::vector<FixtureContact> added;
    // Last, each a commit of its own: a contact deleted and another added.
    std::vector<std::pair<long long, FixtureContact>> replaced;
};
// 40 contacts, every eighth deleted, 30 recent calls; the log deletes five
// live contacts, gives contact 20 another last name and phone number and
// adds six contacts (docids 41 to 46).
LoggedBook loggedAddressBook();
// The log of an iOS 16 address book whose tables may all live in the log:
// no contact checkpointed, the log adds one, "Lin" "Chen" of e-mail
// lin.chen@example.cn.
LoggedBook oneContactBook();
// A log of 8 commits, each deleting one contact and adding another, over 24
// checkpointed contacts (every sixth deleted).
LoggedBook replacedContactsBook();
LoggedContent loggedBookContent(const LoggedBook &book);

// What the address-book seeker reports, joined by "; ", when it fails on the
// file at path; empty when it succeeds.
std::string addressBookSeekerFailure(const std::string &path);

} // namespace testsupport

#endif
