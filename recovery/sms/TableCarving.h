#ifndef QUELT_SQLITE_ISMS_TABLECARVING_H
#define QUELT_SQLITE_ISMS_TABLECARVING_H

#include "carve/Database.h"
#include "carve/PageMap.h"
#include "carve/PlacedRead.h"
#include "carve/RecordFilter.h"
#include "carve/SeekProgressIndicator.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "common/Incident.h"
#include "schema/Table.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Where a carving tells its walk of the file's b-trees
// (SqliteDatabaseSeeker::reportTableWalk): null for none.
struct WalkReport {
    PageMap::TableWalk *walk = nullptr;
    std::function<void()> told;
    std::vector<std::string> alsoTell;
};

// Runs seek handlers of one kind over the raw pages, one per thread (filter:
// null for none); with limitTo, over the pages of those tables alone.
template <class Handler>
unsigned carveTable(Database &database, const schema::Table &table, RecordFilter *filter, bool seekOverflow,
                    unsigned threads, SeekProgressIndicator *indicator, std::vector<std::unique_ptr<Handler>> &handlers,
                    common::Incident &incident, WalkReport report = {},
                    const std::vector<std::string> &limitTo = {})
{
    std::vector<SeekEventHandler *> slots;
    for (auto &handler : handlers)
        slots.push_back(handler.get());
    SqliteDatabaseSeeker seeker(database, table, filter, seekOverflow);
    if (report.walk)
        seeker.reportTableWalk(report.walk, std::move(report.told), std::move(report.alsoTell));
    if (!limitTo.empty())
        seeker.limitToTables(limitTo);
    return seeker.seek(threads, indicator, slots.data(), incident);
}

// Keeps, for one carving thread, the live rows of a table's own pages that
// its read wants, as translate makes them of their records.
template <class Row>
class OwnLiveRowsHandler : public SeekEventHandler {
public:
    explicit OwnLiveRowsHandler(Row (*translate)(const Record &)) : translate_(translate) {}
    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<Record> &record) override { return own_.take(*record, translate_); }
    OwnLiveRows<Row> &ownLiveRows() { return own_; }

private:
    Row (*translate_)(const Record &);
    OwnLiveRows<Row> own_;
};

// Carves the live rows of a table's own pages alone, where its read wants
// them, for the read's mend, and places the read anew on the walk that
// carving makes (walk must outlive the read's placing). translate reads
// columns. A table the carver cannot read by its declaration gives none.
template <class Row>
OwnLiveRows<Row> carveOwnLiveRows(Database &database, const std::string &ddl, PlacedRead &read,
                                  Row (*translate)(const Record &), const std::vector<std::string> &columns,
                                  unsigned threads, PageMap::TableWalk &walk, common::Incident &incident)
{
    OwnLiveRows<Row> own;
    std::unique_ptr<schema::Table> table(ddl.empty() ? nullptr
                                                     : schema::Table::parseOfRow(read.table(), ddl, incident));
    if (!table || !table->check())
        return own;
    table->restoreNames(columns);
    std::vector<std::unique_ptr<OwnLiveRowsHandler<Row>>> handlers;
    for (unsigned i = 0; i < threads; ++i)
        handlers.push_back(std::make_unique<OwnLiveRowsHandler<Row>>(translate));
    auto told = [&] {
        read.place(walk, 0);
        for (auto &handler : handlers)
            handler->ownLiveRows().keepFrom(read);
    };
    carveTable(database, *table, nullptr, false, threads, nullptr, handlers, incident, {&walk, told, {}},
               {read.table()});
    for (auto &handler : handlers)
        own.gather(handler->ownLiveRows());
    return own;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
