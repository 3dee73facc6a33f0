#ifndef QUELT_SQLITE_SQLITEDATABASESEEKER_H
#define QUELT_SQLITE_SQLITEDATABASESEEKER_H

#include "carve/Database.h"
#include "carve/PageMap.h"
#include "common/Incident.h"
#include "carve/RecordFilter.h"
#include "carve/RecordInspector.h"
#include "carve/SeekEventHandler.h"
#include "carve/SeekProgressIndicator.h"
#include "schema/Table.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {

// Carves the live and deleted records of one table from the raw pages of
// one opened database: loads the file, cuts its pages into one slice per
// thread and adds up what the slices' handlers count.
class SqliteDatabaseSeeker {
public:
    static const unsigned INTEGER_VALUEDOMAIN_ZERO;
    static const unsigned INTEGER_VALUEDOMAIN_ONE;
    static const unsigned INTEGER_VALUEDOMAIN_ZERO_OR_ONE;
    static const unsigned INTEGER_VALUEDOMAIN_ONE_BYTE;
    static const unsigned INTEGER_VALUEDOMAIN_TWO_BYTES;
    static const unsigned INTEGER_VALUEDOMAIN_THREE_BYTES;
    static const unsigned INTEGER_VALUEDOMAIN_FOUR_BYTES;
    static const unsigned INTEGER_VALUEDOMAIN_SIX_BYTES;
    static const unsigned INTEGER_VALUEDOMAIN_EIGHT_BYTES;
    static const unsigned INTEGER_VALUEDOMAIN_NOLIMITS;

    // The database must be open; it, the table and the filter must outlive
    // the seeker.
    SqliteDatabaseSeeker(Database &database, const schema::Table &table, RecordFilter *filter,
                         bool seekOverflow);

    // handlers holds one handler per thread; the indicator may be null.
    unsigned seek(unsigned threads, SeekProgressIndicator *indicator, SeekEventHandler **handlers,
                  common::Incident &incident);
    // Every thread shares the one handler, which must guard itself.
    unsigned seek(unsigned threads, SeekProgressIndicator *indicator, SeekEventHandler *handler,
                  common::Incident &incident);

    // Tables whose rows have the carved table's columns (an app may keep one
    // such table per conversation): their pages are carved too.
    void setSameShapeTables(const std::vector<std::string> &tableNames) { sameShapeTables_ = tableNames; }
    // Has each later seek tell, in walk, which same-shape table each page
    // holds rows of and which tables' b-trees are damaged, as the walk of
    // the file's b-trees that the carving relies on finds them; without
    // same-shape tables, the carved table is the one told of. told, when
    // given, is called on the seeking thread once walk is filled, before
    // any page is scanned. The walk tells of the tables named in alsoTell
    // too, of any columns, after the carved ones (PageMap::build's
    // toldTables): their pages are not carved.
    void reportTableWalk(PageMap::TableWalk *walk, std::function<void()> told = nullptr,
                         std::vector<std::string> alsoTell = {})
    {
        tableWalk_ = walk;
        walkTold_ = std::move(told);
        alsoTell_ = std::move(alsoTell);
    }
    // Has each later seek scan only the pages of these tables (among the
    // same-shape tables) and those whose table the walk cannot tell.
    void limitToTables(const std::vector<std::string> &tableNames)
    {
        limited_ = true;
        limitTo_ = tableNames;
    }

    bool setIntegerFieldValueDomain(const std::string &fieldName, unsigned domain,
                                    common::Incident &incident);
    bool setFieldTypeMin(const std::string &fieldName, long long min, common::Incident &incident);
    bool setFieldTypeMax(const std::string &fieldName, long long max, common::Incident &incident);

private:
    Database *database_;
    const schema::Table *table_;
    RecordFilter *filter_;
    bool seekOverflow_;
    std::shared_ptr<RecordInspector> inspector_;
    std::vector<std::string> sameShapeTables_;
    PageMap::TableWalk *tableWalk_ = nullptr;
    std::function<void()> walkTold_;
    std::vector<std::string> alsoTell_;
    bool limited_ = false;
    std::vector<std::string> limitTo_;
};

} // namespace sqlite
} // namespace quelt

#endif
