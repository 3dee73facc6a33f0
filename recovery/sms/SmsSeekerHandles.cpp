// The handle side of the SMS seek: the live handles, their read placed on
// the walk of the file's b-trees and mended from the table's own pages, the
// carving of the deleted ones, and the handles that live messages name
// that only deleted records or the table's index give.
#include "sms/SmsSeeker.h"

#include "sms/NativeSmsHandleRecordFilter.h"
#include "sms/SmsSourceDbDao.h"
#include "sms/TableCarving.h"
#include "schema/Table.h"

#include <string>

namespace quelt {
namespace sqlite {
namespace isms {

using common::Incident;

namespace {

const char *const SOURCE = "src/SmsSeeker";

// The handle table as phones declare it; carving reads its records by it
// where the phone's own declaration does not serve.
const char *const HANDLE_DDL =
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, "
    "country TEXT,\tservice TEXT NOT NULL, uncanonicalized_id TEXT)";

// The handle_id of a message without a handle.
const long long NO_HANDLE = 0;

} // namespace

std::vector<std::shared_ptr<SmsHandle>> SmsSeeker::selectSmsHandles(Incident &incident)
{
    bool underWay = false;
    Incident undeclared;
    handleDdl_ = SmsChatDao::tableDdl(sourceDb_, handleRows_.read().table(), undeclared, rawSchema());
    // A declaration SQLite takes in another layout of columns than the
    // phone's would read each handle's values under other columns: the
    // handles are read from the table's pages.
    std::vector<std::shared_ptr<SmsHandle>> handles;
    if (SmsChatDao::declarationDeparts(sourceDb_, handleRows_.read().table()))
        incident = SmsChatDao::departingDeclaration(handleRows_.read().table());
    else
        handles = SmsSourceDbDao::selectSmsHandles(sourceDb_, underWay, incident);
    underWay = underWay || failsOnDamage("handle");
    if (underWay && !incident.succeeded())
        handleRows_.read().markFailed();
    keepCutShortRead(underWay, incident);
    // The table declares every id NOT NULL: a row without one is what SQLite
    // read of a damaged page, not a handle, and no result row could hold it.
    // Handle 0 stands for none, the handle of messages without one: a row of
    // ROWID 0 is a damaged cell's, which would give them its person.
    std::vector<long long> rowids;
    std::vector<bool> usable;
    size_t ofNoHandle = 0;
    for (const auto &handle : handles) {
        rowids.push_back(handle->getHandleId());
        usable.push_back(handle->hasId() && rowids.back() != NO_HANDLE);
        ofNoHandle += handle->hasId() && rowids.back() == NO_HANDLE;
    }
    if (ofNoHandle > 0)
        noteDepartures({"table[handle] damaged: [" + std::to_string(ofNoHandle) +
                        "] rows of its live read of ROWID 0, which names no handle, left out!"});
    const std::vector<bool> keep = LiveReadRows::onePerRowid(rowids, usable);
    std::vector<std::shared_ptr<SmsHandle>> kept;
    for (size_t i = 0; i < handles.size(); ++i) {
        handleRows_.add(rowids[i], keep[i], handles[i]);
        if (keep[i])
            kept.push_back(handles[i]);
    }
    return kept;
}

std::vector<std::shared_ptr<SmsHandle>> SmsSeeker::seekSmsHandles(unsigned threads,
                                                                  Incident &incident)
{
    // Newer phones add columns to the handle table: its records are read by
    // the phone's own declaration, as SQLite reads them.
    std::unique_ptr<schema::Table> table;
    if (!handleDdl_.empty()) {
        Incident unparsed;
        table.reset(schema::Table::parseOfRow(handleRows_.read().table(), handleDdl_, unparsed));
        if (table && !table->check())
            table.reset();
        if (table)
            table->restoreNames(SmsHandle::columns());
    }
    if (!table)
        table.reset(schema::Table::parse(HANDLE_DDL, incident));
    if (!table)
        return {};
    if (!table->check()) {
        incident.set(Incident::FAIL_GENERAL, "Parse Apple Sms-handle DDL fail!", SOURCE,
                     "seekSmsHandles", 262);
        return {};
    }
    HandleHandlers handlers;
    for (unsigned i = 0; i < threads; ++i)
        handlers.push_back(std::make_unique<NativeSmsHandleSeekEventHandler>(liveHandleIds_));
    NativeSmsHandleRecordFilter filter;
    carveTable(database_, *table, &filter, false, threads, handleProgress_, handlers, incident,
               {&handleWalk_, [&] { placeLiveHandles(handlers); }, {}});

    std::vector<std::shared_ptr<SmsHandle>> carved;
    for (auto &handler : handlers) {
        carved.insert(carved.end(), handler->getHandles().begin(), handler->getHandles().end());
        handleOwnLive_.gather(handler->ownLiveRows());
    }
    return carved;
}

void SmsSeeker::placeLiveHandles(HandleHandlers &handlers)
{
    // One table is told of: the handle table.
    handleRows_.read().place(handleWalk_, 0);
    std::vector<std::shared_ptr<SmsHandle>> placed = handleRows_.rows();
    handleRows_.read().rows().keepOnOwnPages(handleRows_.read().tableRead(), placed);
    buildUndeletedHandlesIndex(placed);
    if (handleRows_.read().wantsOwnLiveRows()) {
        for (auto &handler : handlers)
            handler->ownLiveRows().keepFrom(handleRows_.read());
    }
}

std::vector<std::shared_ptr<SmsHandle>> SmsSeeker::mendLiveHandles(bool &departs)
{
    const std::vector<std::string> departures = handleRows_.mend(handleOwnLive_);
    handleOwnLive_ = OwnLiveRows<std::shared_ptr<SmsHandle>>();
    // A sound read of a table's b-tree gives its rowids ascending.
    departs = !departures.empty() || handleRows_.read().failed() || !handleRows_.read().rows().ascending();
    noteDepartures(departures);
    return handleRows_.rows();
}

void SmsSeeker::buildUndeletedHandlesIndex(const std::vector<std::shared_ptr<SmsHandle>> &handles)
{
    liveHandleIds_.clear();
    for (const auto &handle : handles)
        liveHandleIds_.insert(handle->getHandleId());
}

void SmsSeeker::mergeSmsHandles(const std::vector<std::shared_ptr<SmsHandle>> &live,
                                const std::vector<std::shared_ptr<SmsHandle>> &carved,
                                std::vector<std::shared_ptr<SmsHandle>> &merged)
{
    // A ROWID is one handle, even where a damaged page names its cell under
    // several pointers and SQLite gives it once per pointer.
    liveHandleIds_.clear();
    merged.clear();
    for (const auto *handles : {&live, &carved})
        for (const auto &handle : *handles)
            if (liveHandleIds_.insert(handle->getHandleId()).second)
                merged.push_back(handle);
}

void SmsSeeker::noteHandlesOfDeletedRecords(const std::vector<std::shared_ptr<SmsHandle>> &live,
                                            const std::vector<std::shared_ptr<SmsHandle>> &carved,
                                            const std::unordered_set<long long> &named, bool damaged)
{
    std::unordered_set<long long> unnamed = named;
    for (const auto &handle : live)
        unnamed.erase(handle->getHandleId());
    size_t taken = 0;
    for (const auto &handle : carved)
        taken += unnamed.erase(handle->getHandleId());
    // On a sound file these are handles the phone deleted while their
    // messages stay; where the handle read departs from the table, live
    // handles may read as none of its rows.
    if (taken > 0 && damaged)
        noteDepartures({"table[handle] damaged: [" + std::to_string(taken) +
                        "] handles that live messages name are none of its live rows, taken from deleted records!"});
    else if (taken > 0)
        noteDepartures({"table[handle]: [" + std::to_string(taken) +
                        "] handles that live messages name were deleted on the phone, taken from their deleted "
                        "records"});
}

void SmsSeeker::takeIndexedHandles(const std::unordered_set<long long> &named,
                                   std::vector<std::shared_ptr<SmsHandle>> &handles)
{
    std::unordered_set<long long> missing;
    for (long long id : named) {
        if (id != NO_HANDLE && liveHandleIds_.count(id) == 0)
            missing.insert(id);
    }
    if (missing.empty())
        return;
    std::string index;
    const auto indexed = SmsSourceDbDao::selectIndexedSmsHandles(sourceDb_, missing, index);
    for (const auto &handle : indexed) {
        liveHandleIds_.insert(handle->getHandleId());
        handles.push_back(handle);
    }
    if (!indexed.empty())
        noteDepartures({"table[handle] damaged: [" + std::to_string(indexed.size()) +
                        "] handles that live messages name are none of its rows, taken from its index[" + index +
                        "]!"});
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
