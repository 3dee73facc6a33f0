#ifndef LOOMFIX_TESTS_ADDRESSBOOKFIXTURE_H
#define LOOMFIX_TESTS_ADDRESSBOOKFIXTURE_H

#include "SqliteFixture.h"

#include <map>
#include <string>

namespace testsupport {

// An address book's full-text index, made by SQLite's FTS4 module so that
// its content table ABPersonFullTextSearch_content has the phone's layout
// (docid, c0First .. c23SupplementalCompositeNameTerms). Deleted contacts
// stay in the pages (secure_delete off).
class AddressBookFixture {
public:
    AddressBookFixture(const std::string &path, unsigned pageSize);

    // columns: column of the full-text table ("First", "Phone", ...) to its
    // text; the others stay NULL.
    void add(long long docid, const std::map<std::string, std::string> &columns);
    void remove(long long docid);
    void close() { db_.close(); }

private:
    SqliteFixture db_;
};

} // namespace testsupport

#endif
