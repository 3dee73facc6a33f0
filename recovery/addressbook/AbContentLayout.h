#ifndef QUELT_SQLITE_IAB_ABCONTENTLAYOUT_H
#define QUELT_SQLITE_IAB_ABCONTENTLAYOUT_H

#include "schema/Table.h"

#include <map>
#include <memory>
#include <string>

namespace quelt {
namespace sqlite {

class Database;

namespace iab {

// The columns of the address book's full-text content table that its
// records are carved by. iOS versions differ: iOS 7 declares 23 content
// columns after docid, iOS 8 to 14 add SupplementalCompositeNameTerms, iOS
// 15 and 16 insert OrganizationPhonetic after Organization, which renumbers
// every later column. The file's own declaration is taken as SQLite reads
// its schema, else as the schema's pages hold it (a damaged schema that
// SQLite's read fails on); where neither gives it, or it declares a column
// count no record has while records of a built-in layout's count are
// there, the built-in layout of the version whose column count the records
// of the file's table leaves have, as a record is decoded only in a layout
// of its own column count.
class AbContentLayout {
public:
    static const char *const TABLE_NAME;

    // Of the open database at path (with its log at walPath, or none).
    static std::unique_ptr<schema::Table> of(const std::string &path, const std::string &walPath, Database &database);

private:
    // By the number of values, how many records the file's table leaves hold.
    using ValueCounts = std::map<unsigned, unsigned>;

    static std::unique_ptr<schema::Table> sqliteRead(const std::string &path, const std::string &walPath);
    static std::unique_ptr<schema::Table> schemaPages(Database &database);
    static ValueCounts valueCounts(Database &database);
    // Whether records of the table's column count are there, or none of a
    // built-in layout's.
    static bool fits(const schema::Table &table, const ValueCounts &counts);
    static std::unique_ptr<schema::Table> builtIn(const ValueCounts &counts);
};

} // namespace iab
} // namespace sqlite
} // namespace quelt

#endif
