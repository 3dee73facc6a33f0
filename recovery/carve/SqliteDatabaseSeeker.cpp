#include "carve/SqliteDatabaseSeeker.h"

#include "carve/SqliteBlockSeeker.h"
#include "carve/UsableSize.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {

// Hands one slice's events to a handler that several slices share, one
// call at a time.
class GuardedHandler : public SeekEventHandler {
public:
    GuardedHandler(SeekEventHandler *target, std::mutex *lock) : target_(target), lock_(lock) {}
    void seekingPage(unsigned pageNumber) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        target_->seekingPage(pageNumber);
    }
    void seekedPage(unsigned pageNumber) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        target_->seekedPage(pageNumber);
    }
    unsigned seekedRecord(std::shared_ptr<Record> &record) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        return target_->seekedRecord(record);
    }

private:
    SeekEventHandler *target_;
    std::mutex *lock_;
};

} // namespace

const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_ZERO = FieldTypeInspector::INTEGER_VALUEDOMAIN_ZERO;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_ONE = FieldTypeInspector::INTEGER_VALUEDOMAIN_ONE;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_ZERO_OR_ONE =
    FieldTypeInspector::INTEGER_VALUEDOMAIN_ZERO_OR_ONE;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_ONE_BYTE = FieldTypeInspector::INTEGER_VALUEDOMAIN_ONE_BYTE;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_TWO_BYTES =
    FieldTypeInspector::INTEGER_VALUEDOMAIN_TWO_BYTES;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_THREE_BYTES =
    FieldTypeInspector::INTEGER_VALUEDOMAIN_THREE_BYTES;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_FOUR_BYTES =
    FieldTypeInspector::INTEGER_VALUEDOMAIN_FOUR_BYTES;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_SIX_BYTES =
    FieldTypeInspector::INTEGER_VALUEDOMAIN_SIX_BYTES;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_EIGHT_BYTES =
    FieldTypeInspector::INTEGER_VALUEDOMAIN_EIGHT_BYTES;
const unsigned SqliteDatabaseSeeker::INTEGER_VALUEDOMAIN_NOLIMITS = FieldTypeInspector::INTEGER_VALUEDOMAIN_NOLIMITS;

SqliteDatabaseSeeker::SqliteDatabaseSeeker(Database &database, const schema::Table &table,
                                           RecordFilter *filter, bool seekOverflow)
    : database_(&database), table_(&table), filter_(filter), seekOverflow_(seekOverflow),
      inspector_(RecordInspector::deduce(&database, &table, seekOverflow), RecordInspectorDeleter())
{
}

unsigned SqliteDatabaseSeeker::seek(unsigned threads, SeekProgressIndicator *indicator,
                                    SeekEventHandler **handlers, Incident &incident)
{
    unsigned pageSize = database_->getPageSize();
    const unsigned usable = UsableSize::of(*database_);
    std::shared_ptr<char> data = database_->getData(incident);
    if (!data)
        return 0;
    // The image's pages, then the superseded versions of pages after them.
    std::vector<unsigned> superseded;
    for (unsigned slot = 0; slot < database_->getSupersededPages(); ++slot)
        superseded.push_back(database_->getSupersededPageNumber(slot));
    const unsigned pages = database_->getPages() + static_cast<unsigned>(superseded.size());
    SqliteBlockSeeker blockSeeker(pageSize, usable, inspector_.get(), filter_);
    PageMap pageMap;
    std::vector<std::string> columnNames;
    for (uint32_t i = 0; i < table_->getFieldNum(); ++i)
        columnNames.push_back(table_->getFieldByFieldIndex(i, incident).getFieldName());
    incident.reset();
    pageMap.build(data.get(), database_->getPages(), pageSize, usable, table_->getTableName(), threads,
                  sameShapeTables_, columnNames, alsoTell_, superseded, database_->getHistory());
    if (tableWalk_) {
        std::vector<std::string> told =
            sameShapeTables_.empty() ? std::vector<std::string>{table_->getTableName()} : sameShapeTables_;
        told.insert(told.end(), alsoTell_.begin(), alsoTell_.end());
        pageMap.describeTables(told, *tableWalk_);
        if (walkTold_)
            walkTold_();
    }
    if (limited_)
        pageMap.keepOnlyTables(limitTo_);
    blockSeeker.setPageMap(&pageMap);
    // The inspector outlives this seek; the map does not.
    struct MapHold {
        RecordInspector *inspector;
        ~MapHold() { inspector->setPageMap(nullptr); }
    } hold{inspector_.get()};
    hold.inspector->setPageMap(&pageMap);
    if (indicator)
        indicator->init(pages);

    unsigned total = 0;
    if (threads <= 1 || pages <= threads) {
        total = blockSeeker.seek(data.get(), 1, pages, indicator, handlers[0]);
    } else {
        unsigned per = pages / threads;
        std::vector<unsigned> counts(threads, 0);
        std::vector<std::thread> workers;
        unsigned first = 1;
        for (unsigned i = 0; i < threads; ++i) {
            unsigned count = i == 0 ? per + pages % threads : per;
            char *start = data.get() + static_cast<size_t>(first - 1) * pageSize;
            SeekEventHandler *handler = handlers[i];
            unsigned *result = &counts[i];
            try {
                workers.emplace_back([&blockSeeker, start, first, count, indicator, handler, result]() {
                    *result = blockSeeker.seek(start, first, count, indicator, handler);
                });
            } catch (...) {
                // No thread may outlive the buffer and the handlers.
                for (std::thread &worker : workers)
                    worker.join();
                throw;
            }
            first += count;
        }
        // A handler shared by several slices keeps the largest of its counts.
        std::map<SeekEventHandler *, unsigned> byHandler;
        for (unsigned i = 0; i < threads; ++i) {
            workers[i].join();
            auto inserted = byHandler.insert({handlers[i], counts[i]});
            if (!inserted.second && counts[i] > inserted.first->second)
                inserted.first->second = counts[i];
        }
        for (const auto &entry : byHandler)
            total += entry.second;
    }
    if (indicator)
        indicator->complete();
    return total;
}

unsigned SqliteDatabaseSeeker::seek(unsigned threads, SeekProgressIndicator *indicator,
                                    SeekEventHandler *handler, Incident &incident)
{
    // Each slice gets a guard of its own, so that the slices' counts add up.
    std::mutex lock;
    std::vector<GuardedHandler> guards(threads == 0 ? 1 : threads, GuardedHandler(handler, &lock));
    std::vector<SeekEventHandler *> handlers;
    for (GuardedHandler &guard : guards)
        handlers.push_back(&guard);
    return seek(threads, indicator, handlers.data(), incident);
}

bool SqliteDatabaseSeeker::setIntegerFieldValueDomain(const std::string &fieldName, unsigned domain,
                                                      Incident &incident)
{
    return inspector_->setIntegerFieldValueDomain(fieldName, domain, incident);
}

bool SqliteDatabaseSeeker::setFieldTypeMin(const std::string &fieldName, long long min, Incident &incident)
{
    return inspector_->setFieldTypeMin(fieldName, min, incident);
}

bool SqliteDatabaseSeeker::setFieldTypeMax(const std::string &fieldName, long long max, Incident &incident)
{
    return inspector_->setFieldTypeMax(fieldName, max, incident);
}

} // namespace sqlite
} // namespace quelt
