#ifndef LOOMFIX_TESTS_CONTACTSFIXTURES_H
#define LOOMFIX_TESTS_CONTACTSFIXTURES_H

#include "AddressBookFixture.h"

#include <map>
#include <string>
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

// What the address-book seeker reports, joined by "; ", when it fails on the
// file at path; empty when it succeeds.
std::string addressBookSeekerFailure(const std::string &path);

} // namespace testsupport

#endif
