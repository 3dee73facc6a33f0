// The message side of the SMS seek: the live messages' keys, the carving
// of the messages, and the mending of a live read that strays from the
// message table's own pages or fails.
#include "sms/SmsSeeker.h"

#include "sms/NativeSmsMessageRecordFilter.h"
#include "sms/SmsTargetDbDao.h"
#include "sms/TableCarving.h"
#include "sqlite/SqliteConnection.h"
#include "schema/Table.h"

#include <algorithm>
#include <utility>

namespace quelt {
namespace sqlite {
namespace isms {

using common::Incident;

namespace {

const char *const SOURCE = "src/SmsSeeker";

using MessageBatch = std::vector<std::shared_ptr<SmsMessage>>;

} // namespace

unsigned SmsSeeker::seekSmsMessages(unsigned threads, Incident &incident)
{
    MessageHandlers handlers;
    PendingKeys liveKeys = readLiveMessageKeys(std::launch::deferred);
    const unsigned carved = carveSmsMessages(threads, nullptr, liveKeys, false, handlers, incident);
    for (auto &handler : handlers)
        handler->flush();
    return carved;
}

SmsSeeker::PendingKeys SmsSeeker::readLiveMessageKeys(std::launch policy)
{
    PendingKeys pending;
    baseapi::SqliteConnection source = openSource(pending.opened);
    pending.keys = std::async(policy, [source = std::move(source)] {
        // A read that fails keeps the keys before the failure: the live read
        // of the messages fails alike, and reports it, and the rows after it
        // are carved.
        LiveKeys live;
        Incident sameAsTheLiveRead;
        if (source && SmsChatDao::declarationDeparts(source.get(), "message"))
            sameAsTheLiveRead = SmsChatDao::departingDeclaration("message");
        else if (source)
            live.dates = SmsSourceDbDao::selectSmsMessageDates(source.get(), sameAsTheLiveRead);
        live.failed = !sameAsTheLiveRead.succeeded();
        return live;
    });
    return pending;
}

unsigned SmsSeeker::carveSmsMessages(unsigned threads, const std::atomic<bool> *liveSaved,
                                     PendingKeys &liveKeys, bool mendLive, MessageHandlers &handlers,
                                     Incident &incident)
{
    // A connection of its own: the live messages are read meanwhile.
    baseapi::SqliteConnection source = openSource(incident);
    if (!source)
        return 0;
    const std::string ddl = SmsChatDao::tableDdl(source.get(), "message", incident, rawSchema());
    if (!incident.succeeded())
        return 0;
    if (ddl.empty()) {
        incident.set(Incident::FAIL_GENERAL, "table[message] not exist!", SOURCE, "seekSmsMessages",
                     346);
        return 0;
    }
    std::unique_ptr<schema::Table> table(schema::Table::parseOfRow("message", ddl, incident));
    if (!table)
        return 0;
    if (!table->check()) {
        incident.set(Incident::FAIL_GENERAL, "Parse Apple SMS-message DDL fail!", SOURCE,
                     "seekSmsMessages", 359);
        return 0;
    }
    table->restoreNames(SmsMessage::columns());
    table->setNotNullToFields({"text", "handle_id"}, incident);
    if (!incident.succeeded())
        return 0;
    source.close();
    if (!liveKeys.opened.succeeded()) {
        incident = liveKeys.opened;
        return 0;
    }
    liveMessageKeys_.clear();

    auto lostPages = [this](unsigned pages, const Incident &failure) {
        recordCarvingLoss(pages, failure);
    };
    for (unsigned i = 0; i < threads; ++i)
        handlers.push_back(std::make_unique<NativeSmsMessageSeekEventHandler>(
            targetDb_, liveMessageKeys_, lostPages, liveSaved));
    NativeSmsMessageRecordFilter filter;
    return carveTable(database_, *table, &filter, true, threads, messageProgress_, handlers, incident,
                      {&messageWalk_,
                       [&] {
                           LiveKeys live = liveKeys.keys.get();
                           placeLiveKeys(live, mendLive, handlers);
                       },
                       {}});
}

void SmsSeeker::placeLiveKeys(LiveKeys &live, bool mendLive, MessageHandlers &handlers)
{
    // One table is told of: the message table.
    messageRead_.place(messageWalk_, 0);
    if (live.failed)
        messageRead_.markFailed();
    // The rows of other pages are no messages: their dates hide no carved
    // row.
    live.dates.rows.keepOnOwnPages(messageRead_.tableRead(), live.dates.dates);
    liveMessageKeys_ = std::move(live.dates.dates);
    std::sort(liveMessageKeys_.begin(), liveMessageKeys_.end());
    if (mendLive && messageRead_.wantsOwnLiveRows()) {
        for (auto &handler : handlers)
            handler->ownLiveRows().keepFrom(messageRead_);
    }
}

void SmsSeeker::mendLiveRead(const MessageHandlers &handlers)
{
    if (!messageRead_.wantsOwnLiveRows()) {
        noteDepartures(messageRead_.departures({}));
        return;
    }
    OwnLiveRows<std::shared_ptr<SmsMessage>> own;
    for (const auto &handler : handlers)
        own.gather(handler->ownLiveRows());
    LiveReadRows::Mend mend = messageRead_.mend(own.places());

    // The live messages are the result's first rows, numbered from 1.
    std::vector<long long> offRows;
    for (size_t kept : mend.offKept)
        offRows.push_back(static_cast<long long>(kept) + 1);
    Incident leftOut;
    SmsTargetDbDao::deleteSmsMessages(targetDb_, offRows, leftOut);
    MessageBatch missed;
    for (size_t i : mend.missed)
        missed.push_back(std::move(own.rows()[i]));
    Incident added;
    SmsTargetDbDao::insertSmsMessages(targetDb_, missed, added);
    // A failed write keeps in the result what the live read gave, and is
    // no departure from it.
    for (const Incident *written : {&leftOut, &added})
        if (!written->succeeded())
            recordCarvingLoss(0, *written);
    if (!leftOut.succeeded())
        mend.offRows = mend.noCellRows = 0;
    if (!added.succeeded())
        mend.missed.clear();
    noteDepartures(messageRead_.departures(mend));
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
