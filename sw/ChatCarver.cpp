#include "ChatCarver.h"

#include "ChatTables.h"

#include "carve/Database.h"
#include "common/Incident.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "schema/DeclarationMend.h"
#include "schema/Table.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <functional>
#include <iterator>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace sw {

using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;
using quelt::sqlite::RecordSkippedHead;

namespace {

const char *const WECHAT_CHAT_TABLE =
    "CREATE TABLE Chat_00000000000000000000000000000000 (TableVer INTEGER DEFAULT 1, "
    "MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, MesSvrID INTEGER DEFAULT 0, CreateTime INTEGER DEFAULT 0, "
    "Message TEXT, Status INTEGER DEFAULT 0, ImgStatus INTEGER DEFAULT 0, Type INTEGER, Des INTEGER)";
const char *const COLUMNS[] = {"TableVer", "MesLocalID", "MesSvrID", "CreateTime", "Message",
                               "Status",   "ImgStatus",  "Type",     "Des"};

const long long FIRST_TIME = 1293840000; // 2011-01-01, before WeChat's first message
const long long LAST_TIME = 4102444800;  // 2100-01-01
const long long MAX_TYPE = 1LL << 30;
const long long MAX_STATUS = 255;
// Lookups of live identities started ahead of the one checked.
const size_t PREFETCH_AHEAD = 8;

// A value that is absent or NULL passes; an integer must lie in [low, high].
bool integerIn(const std::shared_ptr<FieldValue> &value, long long low, long long high, long long &out)
{
    if (!value || value->isNull())
        return true;
    if (!value->isInteger())
        return false;
    out = value->getIntegerValue();
    return out >= low && out <= high;
}

bool optionalIn(const std::shared_ptr<FieldValue> &value, long long low, long long high,
                std::optional<long long> &out)
{
    long long number = 0;
    if (!integerIn(value, low, high, number))
        return false;
    if (value && !value->isNull())
        out = number;
    return true;
}

// Whether text is whole UTF-8 without a NUL byte: no stray or cut sequence
// and no overlong form. Checked in place, for every record carved.
bool wholeUtf8(const std::string &text)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    auto continues = [&](size_t at) { return at < size && (bytes[at] & 0xC0) == 0x80; };
    auto low = [&](size_t at) { return static_cast<uint32_t>(bytes[at] & 0x3F); };
    for (size_t i = 0; i < size;) {
        const uint32_t lead = bytes[i];
        if (lead < 0x80) {
            if (lead == 0)
                return false;
            ++i;
        } else if (lead <= 0xBF || !continues(i + 1)) {
            return false;
        } else if ((lead & 0xE0) == 0xC0) {
            if ((((lead & 0x1F) << 6) | low(i + 1)) < 0x80)
                return false;
            i += 2;
        } else if (!continues(i + 2)) {
            return false;
        } else if ((lead & 0xF0) == 0xE0) {
            if ((((lead & 0x0F) << 12) | (low(i + 1) << 6) | low(i + 2)) < 0x800)
                return false;
            i += 3;
        } else if (!continues(i + 3) || (lead & 0xF8) != 0xF0
                   || (((lead & 0x07) << 18) | (low(i + 1) << 12) | (low(i + 2) << 6) | low(i + 3)) < 0x10000) {
            return false;
        } else {
            i += 4;
        }
    }
    return true;
}

} // namespace

namespace {

// The keys a live row is known by: its near identity alone, and with its
// server id, and with its local id; and its text with both its ids.
enum CopyKey : long long { NEAR_ALONE = 1, WITH_SERVER_ID, WITH_LOCAL_ID, TEXT_WITH_IDS };

uint64_t copyKey(uint64_t nearIdentity, CopyKey kind, long long value)
{
    return keyWith(keyWith(nearIdentity, kind), value);
}

uint64_t idsKey(const ChatMessage &message)
{
    return copyKey(keyWith(std::hash<std::string>()(message.message), message.mesSvrId), TEXT_WITH_IDS,
                   message.mesLocalId);
}

} // namespace

void LiveIdentities::add(const ChatMessage &message)
{
    const uint64_t nearIdentity = nearIdentityOf(message);
    keys_.push_back(copyKey(nearIdentity, NEAR_ALONE, 0));
    keys_.push_back(copyKey(nearIdentity, WITH_SERVER_ID, message.mesSvrId));
    keys_.push_back(copyKey(nearIdentity, WITH_LOCAL_ID, message.mesLocalId));
    keys_.push_back(idsKey(message));
}

void LiveIdentities::seal()
{
    if (keys_.empty() && !sets_.empty())
        return;
    sets_.emplace_back(keys_);
    keys_ = std::vector<uint64_t>();
}

bool LiveIdentities::contains(uint64_t key) const
{
    return std::any_of(sets_.begin(), sets_.end(), [key](const IdentitySet &set) { return set.contains(key); });
}

void LiveIdentities::forget(unsigned pageNumber, long long localId)
{
    forgotten_.insert(keyWith(pageNumber, localId));
}

bool LiveIdentities::isCopy(const CarvedMessage &found, uint64_t nearIdentity) const
{
    const ChatMessage &carved = found.message;
    if (!forgotten_.empty() && forgotten_.count(keyWith(found.pageNumber, carved.mesLocalId)) != 0)
        return false;
    // A live row of the same server id, which the server gives one
    // message: a local id that differs is a damaged one.
    if (carved.mesSvrId != 0 && contains(copyKey(nearIdentity, WITH_SERVER_ID, carved.mesSvrId)))
        return true;
    // A live row of both its ids and its text: the row itself, a value of
    // it read otherwise (its record's header damaged).
    if (carved.mesSvrId != 0 && carved.mesLocalId != 0 && contains(idsKey(carved)))
        return true;
    // Else a live row of none yet, of the same local id where the record
    // kept it.
    const bool sameServerId = carved.mesSvrId == 0 ? contains(copyKey(nearIdentity, NEAR_ALONE, 0))
                                                   : contains(copyKey(nearIdentity, WITH_SERVER_ID, 0));
    return sameServerId && (carved.mesLocalId == 0 || contains(copyKey(nearIdentity, WITH_LOCAL_ID, carved.mesLocalId)));
}

void LiveIdentities::prefetch(const ChatMessage &carved, uint64_t nearIdentity) const
{
    const uint64_t first = carved.mesSvrId == 0 ? copyKey(nearIdentity, NEAR_ALONE, 0)
                                                : copyKey(nearIdentity, WITH_SERVER_ID, carved.mesSvrId);
    for (const IdentitySet &set : sets_)
        set.prefetch(first);
}

bool translateCarved(const Record &record, ChatMessage &message)
{
    message = ChatMessage();
    auto field = [&record](const char *name) { return record.getFieldValueByFieldName(name); };
    auto time = field("CreateTime");
    auto text = field("Message");
    if (!time || !time->isInteger() || !text || !text->isText() || text->isPartial())
        return false;
    message.createTime = time->getIntegerValue();
    if (message.createTime < FIRST_TIME || message.createTime > LAST_TIME)
        return false;
    message.message = text->getTextValue();
    long long anyId = 0;
    if (!wholeUtf8(message.message) || !optionalIn(field("Type"), 1, MAX_TYPE, message.type)
        || !optionalIn(field("Des"), 0, 1, message.des)
        || !integerIn(field("Status"), 0, MAX_STATUS, message.status)
        || !integerIn(field("ImgStatus"), 0, MAX_STATUS, message.imgStatus)
        || !integerIn(field("MesSvrID"), LLONG_MIN, LLONG_MAX, message.mesSvrId)
        || !integerIn(field("TableVer"), LLONG_MIN, LLONG_MAX, message.tableVer)
        || !integerIn(field("MesLocalID"), LLONG_MIN, LLONG_MAX, anyId))
        return false;
    // The local id is the cell's rowid, which a deleted cell usually loses.
    auto head = record.getRecordSkippedHead();
    if (head && head->isValid(RecordSkippedHead::ROW_ID) && head->getRowId() > 0)
        message.mesLocalId = head->getRowId();
    return true;
}

bool ChatRecordWants::keptLive(const Record &record) const
{
    const unsigned page = record.getPageNumber();
    return wanted_ == CarvedRows::DELETED && livePages_ && record.isLive() && page < livePages_->size()
        && (*livePages_)[page] != 0;
}

bool ChatRecordFilter::check(const std::shared_ptr<Record> &record) const
{
    return record && wants_.wanted(*record);
}

unsigned ChatSeekHandler::seekedRecord(std::shared_ptr<Record> &record)
{
    CarvedMessage carved;
    if (!wants_.wanted(*record) || !translateCarved(*record, carved.message))
        return 0;
    carved.pageNumber = record->getPageNumber();
    carved.atCell = record->atCell();
    (wants_.keptLive(*record) ? foundLive : found).push_back(std::move(carved));
    return 1;
}

std::vector<size_t> keepOncePerPlace(const std::vector<CarvedMessage> &carved, const std::vector<int> &places)
{
    LiveIdentities none;
    none.seal();
    return CarvedForms(carved, places).keepOncePerPlace(none, carved);
}

bool CarvedForms::Form::operator<(const Form &other) const
{
    return std::tie(place, nearIdentity, identity, index)
        < std::tie(other.place, other.nearIdentity, other.identity, other.index);
}

CarvedForms::CarvedForms(const std::vector<CarvedMessage> &carved, const std::vector<int> &places)
    : sorted_(carved.size()), nearIdentities_(carved.size())
{
    assert(carved.size() == places.size());
    for (size_t i = 0; i < carved.size(); ++i) {
        nearIdentities_[i] = nearIdentityOf(carved[i].message);
        sorted_[i] = {places[i], nearIdentities_[i], identityOf(carved[i].message), i};
    }
    std::sort(sorted_.begin(), sorted_.end());
}

size_t CarvedForms::runEnd(const std::vector<Form> &forms, size_t first, bool sameForm) const
{
    size_t end = first;
    while (end < forms.size() && forms[end].place == forms[first].place
           && forms[end].nearIdentity == forms[first].nearIdentity
           && (!sameForm || forms[end].identity == forms[first].identity))
        ++end;
    return end;
}

std::vector<size_t> CarvedForms::keepOncePerPlace(const LiveIdentities &live,
                                                  const std::vector<CarvedMessage> &carved) const
{
    std::vector<Form> forms;
    forms.reserve(sorted_.size());
    for (size_t i = 0; i < sorted_.size(); ++i) {
        if (i + PREFETCH_AHEAD < sorted_.size()) {
            const Form &ahead = sorted_[i + PREFETCH_AHEAD];
            live.prefetch(carved[ahead.index].message, ahead.nearIdentity);
        }
        if (!live.isCopy(carved[sorted_[i].index], sorted_[i].nearIdentity))
            forms.push_back(sorted_[i]);
    }

    // The chats in which a cell of a page's own held each message: a chat
    // that holds it only in a page's free space, which may keep rows of the
    // chats the page held before, does not show it where such a chat does.
    std::unordered_map<uint64_t, std::vector<int>> ownChats;
    for (const Form &form : forms) {
        if (carved[form.index].atCell && form.place != NO_CHAT)
            ownChats[form.nearIdentity].push_back(form.place);
    }
    auto shownElsewhere = [&ownChats](const Form &form) {
        const auto own = ownChats.find(form.nearIdentity);
        return form.place != NO_CHAT && own != ownChats.end()
            && std::find(own->second.begin(), own->second.end(), form.place) == own->second.end();
    };
    std::vector<size_t> kept;
    for (size_t message = 0; message < forms.size();) {
        // The most frequent form; of equally frequent ones, the first found.
        size_t bestCount = 0;
        size_t bestFirst = 0;
        const size_t messageEnd = runEnd(forms, message, false);
        for (size_t form = message; form < messageEnd;) {
            const size_t end = runEnd(forms, form, true);
            const size_t copies = end - form;
            if (copies > bestCount || (copies == bestCount && forms[form].index < bestFirst)) {
                bestCount = copies;
                bestFirst = forms[form].index;
            }
            form = end;
        }
        if (!shownElsewhere(forms[message]))
            kept.push_back(bestFirst);
        message = messageEnd;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::string carvingSchema(const std::string &createSql)
{
    using quelt::sqlite::schema::Table;
    std::string text;
    if (!quelt::sqlite::schema::DeclarationMend::of(createSql, text))
        text = createSql;
    quelt::common::Incident incident;
    std::unique_ptr<Table> table(Table::parse(text, incident));
    if (!table || !incident.succeeded())
        return WECHAT_CHAT_TABLE;
    const std::unique_ptr<Table> own(Table::parse(WECHAT_CHAT_TABLE, incident));
    assert(own);
    for (const char *column : COLUMNS) {
        const auto affinity = table->getFieldByFieldName(column, incident).getTypeAffinity();
        if (!incident.succeeded() || affinity != own->getFieldByFieldName(column, incident).getTypeAffinity())
            return WECHAT_CHAT_TABLE;
    }
    return text;
}

bool carveChatMessages(quelt::sqlite::Database &database, const std::string &createSql,
                       const std::vector<std::string> &chatTables, unsigned threads,
                       quelt::sqlite::SeekProgressIndicator *indicator, CarvedRows wanted,
                       std::vector<CarvedMessage> &carved, quelt::sqlite::PageMap::TableWalk *walk,
                       const std::vector<std::string> *onlyTables, KeptLiveRows *keptLive)
{
    assert(!keptLive || walk);
    quelt::common::Incident incident;
    std::unique_ptr<quelt::sqlite::schema::Table> table(
        quelt::sqlite::schema::Table::parse(carvingSchema(createSql), incident));
    if (!table || !incident.succeeded() || !database.isOpen())
        return false;

    threads = std::max(1u, threads);
    // Chosen once the walk is told, before the handlers see any record.
    std::vector<uint8_t> livePages;
    const ChatRecordWants wants(wanted, keptLive ? &livePages : nullptr);
    std::vector<std::unique_ptr<ChatSeekHandler>> handlers;
    std::vector<quelt::sqlite::SeekEventHandler *> slots;
    for (unsigned i = 0; i < threads; ++i) {
        handlers.push_back(std::make_unique<ChatSeekHandler>(wants));
        slots.push_back(handlers.back().get());
    }
    ChatRecordFilter filter(wants);
    quelt::sqlite::SqliteDatabaseSeeker seeker(database, *table, &filter, true);
    seeker.setSameShapeTables(chatTables);
    if (keptLive)
        seeker.reportTableWalk(walk, [&] { livePages = keptLive->choose(*walk); });
    else
        seeker.reportTableWalk(walk);
    if (onlyTables)
        seeker.limitToTables(*onlyTables);
    seeker.seek(threads, indicator, slots.data(), incident);
    if (!incident.succeeded())
        return false;
    // Each handler carved one run of pages, in order.
    for (auto &handler : handlers) {
        std::move(handler->found.begin(), handler->found.end(), std::back_inserter(carved));
        if (keptLive)
            std::move(handler->foundLive.begin(), handler->foundLive.end(), std::back_inserter(keptLive->rows));
    }
    return true;
}

} // namespace sw
