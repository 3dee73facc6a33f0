// The chat side of the SMS seek: the live chats, their members and their
// messages, each table's live read placed on the walk of the file's
// b-trees and mended from the table's own pages, and the carving of the
// deleted links of messages to chats.
#include "sms/SmsSeeker.h"

#include "carve/StateTrees.h"
#include "sms/NativeSmsChatMessageSeek.h"
#include "sms/SmsChatDao.h"
#include "sms/TableCarving.h"
#include "schema/Table.h"

#include <memory>

namespace quelt {
namespace sqlite {
namespace isms {

using common::Incident;

namespace {

// The places of the chat tables among those the link carving's walk tells
// of.
enum ToldTable { LINKS_TOLD, CHATS_TOLD, MEMBERS_TOLD };

} // namespace

void SmsSeeker::seekChats(unsigned threads)
{
    if (!SmsChatDao::hasChatTables(sourceDb_, rawSchema()))
        return;
    LiveChats live;
    Incident failure;
    // Chat tables that live only in frames of the log SQLite does not apply
    // are read as the log's newest state holds them: every message there is
    // a deleted one, and these tables place it.
    baseapi::SqliteConnection newest;
    if (!SmsChatDao::hasChatTables(sourceDb_, nullptr))
        newest = StateTrees::connectNewest(database_, failure);
    if (newest && SmsChatDao::hasChatTables(newest.get(), nullptr))
        SmsChatDao::readLiveChats(newest.get(), live, failure, nullptr);
    else
        SmsChatDao::readLiveChats(sourceDb_, live, failure, rawSchema());
    keepCutShortRead(true, failure);
    PageMap::TableWalk walk;
    OwnLiveRows<ChatMessageLink> ownLinks;
    Incident incident;
    const std::vector<ChatMessageLink> carved = carveChatLinks(threads, live, walk, ownLinks, incident);
    // Without carved links the messages keep the chats of the live ones.
    if (!incident.succeeded())
        recordCarvingLoss(0, incident);
    noteDepartures(live.links.mend(ownLinks));
    PageMap::TableWalk chatWalk;
    PageMap::TableWalk memberWalk;
    noteDepartures(mendUncarvedTable(live.chats, SmsChatDao::chatOf, SmsChatDao::CHAT_COLUMNS, threads, chatWalk));
    const std::vector<std::string> memberDepartures =
        mendUncarvedTable(live.members, SmsChatDao::memberOf, SmsChatDao::MEMBER_COLUMNS, threads, memberWalk);
    noteDepartures(memberDepartures);
    // Where the pages of chat_handle_join lose members, its index of pairs
    // may still hold them.
    if (!memberDepartures.empty() || live.members.read().failed()) {
        std::string index;
        const size_t added = SmsChatDao::addIndexedMembers(sourceDb_, live.members, index);
        if (added > 0)
            noteDepartures({"table[" + live.members.read().table() + "] damaged: [" + std::to_string(added) +
                            "] rows that its index[" + index + "] holds and none of its pages gives, added!"});
    }
    SmsChatDao::insertLiveChats(targetDb_, live, incident);
    if (incident.succeeded())
        SmsChatDao::insertCarvedChatMessages(targetDb_, carved, incident);
    if (!incident.succeeded())
        recordCarvingLoss(0, incident);
}

std::vector<ChatMessageLink> SmsSeeker::carveChatLinks(unsigned threads, LiveChats &live, PageMap::TableWalk &walk,
                                                       OwnLiveRows<ChatMessageLink> &own, Incident &incident)
{
    const std::string ddl = SmsChatDao::tableDdl(sourceDb_, live.links.read().table(), incident, rawSchema());
    std::unique_ptr<schema::Table> table;
    if (!ddl.empty())
        table.reset(schema::Table::parseOfRow(live.links.read().table(), ddl, incident));
    if (table && table->check()) {
        table->restoreNames(SmsChatDao::LINK_COLUMNS);
        table->setNotNullToFields({"chat_id", "message_id"}, incident);
    }
    if (!table || !table->check() || !incident.succeeded())
        return {};
    std::vector<std::unique_ptr<NativeSmsChatMessageSeekEventHandler>> handlers;
    for (unsigned i = 0; i < threads; ++i)
        handlers.push_back(std::make_unique<NativeSmsChatMessageSeekEventHandler>());
    auto told = [&] {
        live.links.read().place(walk, LINKS_TOLD);
        live.chats.read().place(walk, CHATS_TOLD);
        live.members.read().place(walk, MEMBERS_TOLD);
        if (live.links.read().wantsOwnLiveRows()) {
            for (auto &handler : handlers)
                handler->ownLiveRows().keepFrom(live.links.read());
        }
    };
    NativeSmsChatMessageRecordFilter filter;
    carveTable(database_, *table, &filter, false, threads, nullptr, handlers, incident,
               {&walk, told, {live.chats.read().table(), live.members.read().table()}});
    std::vector<ChatMessageLink> links;
    for (const auto &handler : handlers) {
        links.insert(links.end(), handler->getLinks().begin(), handler->getLinks().end());
        own.gather(handler->ownLiveRows());
    }
    return links;
}

template <class Row>
std::vector<std::string> SmsSeeker::mendUncarvedTable(PlacedRows<Row> &rows, Row (*translate)(const Record &),
                                                      const std::vector<std::string> &columns, unsigned threads,
                                                      PageMap::TableWalk &walk)
{
    OwnLiveRows<Row> own;
    if (rows.read().wantsOwnLiveRows()) {
        Incident incident;
        const std::string ddl = SmsChatDao::tableDdl(sourceDb_, rows.read().table(), incident, rawSchema());
        own = carveOwnLiveRows(database_, ddl, rows.read(), translate, columns, threads, walk, incident);
        if (!incident.succeeded())
            recordCarvingLoss(0, incident);
    }
    return rows.mend(own);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
