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

// Which tables an address book holds: its full-text index alone, or also
// the tables a phone keeps its contacts in (ABPerson, ABMultiValue with
// their phone numbers and e-mail addresses, ABMultiValueLabel, ABRecent and
// ABPhoneLastFour, the columns that matter here).
enum class AbTables { INDEX_ONLY, WITH_PERSONS };

// An address book's full-text index, made by SQLite's FTS4 module so that
// its content table ABPersonFullTextSearch_content has the phone's layout
// (docid, then c0First, c1Last, ... one per column). Deleted contacts stay
// in the pages (secure_delete off). reservedBytes: see SqliteFixture.
class AddressBookFixture {
public:
    AddressBookFixture(const std::string &path, unsigned pageSize,
                       const std::vector<std::string> &columns = AB_COLUMNS_IOS14, unsigned reservedBytes = 0);
    // On a connection another owns and has set up (a logged database's
    // writer, say): making the tables, or on those it holds.
    AddressBookFixture(sqlite3 *borrowed, const std::vector<std::string> &columns, AbTables tables);
    AddressBookFixture(sqlite3 *borrowed, AbTables tables);

    // columns: column of the full-text table ("First", "Phone", ...) to its
    // text; the others stay NULL. With the persons' tables the contact is
    // also a person of that ROWID, whose phone number and e-mail address
    // (the first word of each column) are its values.
    void add(long long docid, const std::map<std::string, std::string> &columns);
    void remove(long long docid);
    // Runs sql on the book, such as BEGIN and COMMIT around many changes.
    void exec(const std::string &sql) { db_.exec(sql); }
    void close() { db_.close(); }

private:
    void create(const std::vector<std::string> &columns);
    void addPerson(long long rowid, const std::map<std::string, std::string> &columns);

    SqliteFixture db_;
    AbTables tables_ = AbTables::INDEX_ONLY;
};

} // namespace testsupport

#endif
