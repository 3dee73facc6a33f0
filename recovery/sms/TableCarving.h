#ifndef QUELT_SQLITE_ISMS_TABLECARVING_H
#define QUELT_SQLITE_ISMS_TABLECARVING_H

#include "carve/Database.h"
#include "carve/PageMap.h"
#include "carve/RecordFilter.h"
#include "carve/SeekProgressIndicator.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "common/Incident.h"
#include "schema/Table.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Runs seek handlers of one kind over the raw pages, one per thread; with a
// walk, tells it (SqliteDatabaseSeeker::reportTableWalk).
template <class Handler>
unsigned carveTable(Database &database, const schema::Table &table, RecordFilter &filter, bool seekOverflow,
                    unsigned threads, SeekProgressIndicator *indicator, std::vector<std::unique_ptr<Handler>> &handlers,
                    common::Incident &incident, PageMap::TableWalk *walk = nullptr,
                    std::function<void()> walkTold = nullptr)
{
    std::vector<SeekEventHandler *> slots;
    for (auto &handler : handlers)
        slots.push_back(handler.get());
    SqliteDatabaseSeeker seeker(database, table, &filter, seekOverflow);
    if (walk)
        seeker.reportTableWalk(walk, std::move(walkTold));
    return seeker.seek(threads, indicator, slots.data(), incident);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
