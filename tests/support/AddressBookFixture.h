#ifndef LOOMFIX_TESTS_ADDRESSBOOKFIXTURE_H
#define LOOMFIX_TESTS_ADDRESSBOOKFIXTURE_H

#include "SqliteFixture.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The columns of the address book's full-text index as phones of each iOS
// version declare it: iOS 7 has 23, iOS 8 to 14 add
// SupplementalCompositeNameTerms, iOS 15 and 16 insert OrganizationPhonetic
// after Organization, which renumbers every later content column.
extern const std::vector<std::string> AB_COLUMNS_IOS7;
extern const std::vector<std::string> AB_COLUMNS_IOS14;
extern const std::vector<std::string> AB_COLUMNS_IOS15;

// An address book's full-text index, made by SQLite's FTS4 module so that
// its content table ABPersonFullTextSearch_content has the phone's layout
// (docid, then c0First, c1Last, ... one per column). Deleted contacts stay
// in the pages (secure_delete off). reservedBytes: see SqliteFixture.
class AddressBookFixture {
public:
    AddressBookFixture(const std::string &path, unsigned pageSize,
                       const std::vector<std::string> &columns = AB_COLUMNS_IOS14, unsigned reservedBytes = 0);

    // columns: column of the full-text table ("First", "Phone", ...) to its
    // text; the others stay NULL.
    void add(long long docid, const std::map<std::string, std::string> &columns);
    void remove(long long docid);
    // Runs sql on the book, such as BEGIN and COMMIT around many changes.
    void exec(const std::string &sql) { db_.exec(sql); }
    void close() { db_.close(); }

private:
    SqliteFixture db_;
};

} // namespace testsupport

#endif
