#ifndef LOOMFIX_TESTS_CONTACTSFIXTURES_H
#define LOOMFIX_TESTS_CONTACTSFIXTURES_H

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

// What the address-book seeker reports, joined by "; ", when it fails on the
// file at path; empty when it succeeds.
std::string addressBookSeekerFailure(const std::string &path);

} // namespace testsupport

#endif
