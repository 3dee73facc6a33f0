#ifndef QUELT_SQLITE_STATETREES_H
#define QUELT_SQLITE_STATETREES_H

#include "carve/PageHistory.h"
#include "carve/SchemaRows.h"
#include "common/Incident.h"
#include "sqlite/SqliteConnection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quelt {
namespace sqlite {

// The table each version of a page held rows of, told by the trees of the
// state that wrote it: that state's schema (its page 1) and its interior
// pages, each the state's own version of its page or the one nearest to it
// in the history. A page number may change tables between states (a VACUUM,
// a dropped table's page reused): each version keeps the table of its own
// state.
//
// The states are read one after another, each changing what the one before
// had only where it wrote pages: the pages that name each page as their
// child are kept up to date, and a version's table is found by going up from
// its page to a root the state's schema names. The cost is that of reading
// each version once.
//
// A version its state's trees do not reach (a stale frame whose interior
// pages a newer generation of the log overwrote) is placed by the interior
// versions of its own group of states (its generation) that name its page
// and whose range for it holds its rowids, where they are one table's.
class StateTrees {
public:
    enum Told : uint8_t {
        // No page of its state reaches it from a root, nor does one of its
        // generation name it where its rowids fit.
        UNTOLD,
        // The interior pages above it reach the root of one table.
        TABLE,
        // They reach the roots of several tables.
        SEVERAL
    };
    struct Placement {
        Told told = UNTOLD;
        // The table's name as the state's schema gives it (TABLE).
        std::string table;
        // The state that wrote the version (the first of several).
        unsigned state = 0;
    };

    // pageAt: the bytes of the page the image buffer holds at `at` (1 on).
    using PageSource = std::function<const char *(unsigned at)>;
    void read(const PageHistory &history, unsigned usableSize, const PageSource &pageAt);

    // Of a version, by where the image buffer holds it (the image's pages
    // too: the state that wrote one may be older than the image's).
    const Placement &placementOf(unsigned at) const;
    // The version of the same page just before a version in the history, or
    // 0 for none.
    unsigned earlierOf(unsigned at) const;
    // The CREATE TABLE text of a table a state's schema named (the last
    // state's that did); empty for none.
    const std::string &declarationOf(const std::string &table) const;

    // The schema rows of the tables of a history's newest state: a table may
    // live only in a log SQLite does not read, or past a frame it stops at.
    static std::vector<SchemaRow> newestTables(const PageHistory &history, unsigned usableSize,
                                               const PageSource &pageAt);
    // The same of a database file read with its log, the image loaded; none
    // without frames of a log.
    static std::vector<SchemaRow> newestTables(Database &database);
    // A read-only SQLite connection on the newest state of a database file
    // read with its log: what SQLite would read were every frame applied
    // (its tables where SQLite ignores the log); none without frames.
    static baseapi::SqliteConnection connectNewest(Database &database, common::Incident &incident);

private:
    // Where each page of the current state lies (its own version or the
    // nearest), and the pages whose current versions name it as a child.
    void applyVersion(unsigned page, unsigned at);
    // Sets each page of the history to its first version, the nearest to
    // the states before it.
    void startHistory(const PageHistory &history);
    void nameChildren(unsigned page, unsigned at, bool add);
    void readSchema();
    // Goes up from a page to the roots its state names.
    Placement placeInState(unsigned page, unsigned state) const;
    // An interior version's children, each with the rowid range (low, high]
    // it hands on, kept by group for the versions no tree reaches.
    void keepNamings(unsigned group, unsigned page, unsigned at);
    void placeByGroup(unsigned at, unsigned page, unsigned group);

    unsigned usableSize_ = 0;
    PageSource pageAt_;
    std::unordered_map<unsigned, unsigned> current_;
    std::unordered_map<unsigned, std::vector<unsigned>> parents_;
    // The roots the current state's schema names, and the pages of its tree.
    std::unordered_map<unsigned, std::string> roots_;
    std::vector<unsigned> schemaPages_;
    // By version (at - 1).
    std::vector<Placement> placements_;
    std::vector<bool> placed_;
    std::unordered_map<unsigned, unsigned> earlier_;
    // The pages whose children are kept (placing versions), else only the
    // schema is read.
    bool placing_ = true;
    std::unordered_map<std::string, std::string> declarations_;
    // The current state's tables.
    std::vector<SchemaRow> tables_;
    struct Naming {
        unsigned at;
        long long low;
        long long high;
    };
    // By group and child page.
    std::unordered_map<uint64_t, std::vector<Naming>> namings_;
};

} // namespace sqlite
} // namespace quelt

#endif
