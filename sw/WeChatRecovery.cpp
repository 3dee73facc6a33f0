#include "WeChatRecovery.h"

#include "ChatInserter.h"
#include "RowsRead.h"

#include "carve/Database.h"
#include "carve/SchemaRows.h"
#include "carve/StateTrees.h"
#include "carve/SeekProgressIndicator.h"
#include "schema/DeclarationMend.h"
#include "Sqlite.h"
#include "SwContract.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <unordered_set>
#include <utility>

namespace sw {

namespace {

using swcontract::CHAT_ROOM_SUFFIX;
using swcontract::CONTACT_DB;
using swcontract::INDEX_DB;
using swcontract::MESSAGE_DB;
using swcontract::OFFICIAL_PREFIX;
using swcontract::UNKNOWN_CONTACT_PREFIX;

// Progress in percent at the end of each step.
const double CONTACTS_READ = 5;
const double LIVE_COPIED = 30;
const double CARVED = 90;
const double LIVE_CARVED = 94;
const double PLACED = 97;

const std::chrono::milliseconds POLL_INTERVAL(100);

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

long long kindOf(const std::string &usrName)
{
    if (usrName.rfind(OFFICIAL_PREFIX, 0) == 0)
        return KIND_OFFICIAL;
    return endsWith(usrName, CHAT_ROOM_SUFFIX) ? KIND_CHAT_ROOM : KIND_FRIEND;
}

// The list needs a name: the remark, else the user name stands in for a
// missing nickname.
void nameContact(Contact &contact)
{
    if (contact.nickName.empty())
        contact.nickName = contact.conRemark.empty() ? contact.usrName : contact.conRemark;
    if (contact.fullPY.empty())
        contact.fullPY = contact.usrName;
}

// The columns of a chat table that a message is read from, in this order.
enum LiveColumn { TABLE_VER, MES_LOCAL_ID, MES_SVR_ID, CREATE_TIME, MESSAGE, STATUS, IMG_STATUS, TYPE, DES };
const std::vector<std::string> LIVE_COLUMNS = {"TableVer", "MesLocalID", "MesSvrID", "CreateTime", "Message",
                                               "Status",   "ImgStatus",  "Type",     "Des"};

// Reads the row into message, reusing its text's buffer; a column the table
// lacks reads as NULL.
void readLiveRow(sqlite3_stmt *row, const std::vector<int> &at, ChatMessage &message)
{
    auto isNull = [&](LiveColumn column) { return at[column] < 0 || sqlite3_column_type(row, at[column]) == SQLITE_NULL; };
    auto integer = [&](LiveColumn column) { return at[column] < 0 ? 0 : sqlite3_column_int64(row, at[column]); };
    auto optional = [&](LiveColumn column) {
        return isNull(column) ? std::optional<long long>() : sqlite3_column_int64(row, at[column]);
    };
    message.tableVer = integer(TABLE_VER);
    message.mesLocalId = integer(MES_LOCAL_ID);
    message.mesSvrId = integer(MES_SVR_ID);
    message.createTime = integer(CREATE_TIME);
    readColumnBytes(row, at[MESSAGE], message.message);
    message.status = integer(STATUS);
    message.imgStatus = integer(IMG_STATUS);
    message.type = optional(TYPE);
    message.des = optional(DES);
}

// Waits for a carving, turning its pages done into progress from `from` to `to`.
template <class Result>
Result awaitCarving(std::future<Result> &carving, const quelt::sqlite::SeekProgressIndicator &indicator,
                    ProgressFile &progress, double from, double to)
{
    while (carving.wait_for(POLL_INTERVAL) != std::future_status::ready) {
        unsigned total = 0, done = 0, records = 0;
        unsigned long long elapsed = 0;
        bool completed = false;
        indicator.get(total, elapsed, done, records, completed);
        if (total > 0)
            progress.report(from + (to - from) * done / total);
    }
    progress.report(to);
    return carving.get();
}

// The rows of a database's schema as its raw pages hold them, and those of
// the tables of its log's newest state (a chat table may live only in frames
// SQLite does not apply); none where the file cannot be read.
std::vector<quelt::sqlite::SchemaRow> schemaRowsOf(quelt::sqlite::Database &database)
{
    quelt::common::Incident incident;
    if (!database.isOpen())
        return {};
    std::vector<quelt::sqlite::SchemaRow> rows = quelt::sqlite::SchemaRows::read(database, incident);
    std::vector<quelt::sqlite::SchemaRow> logged = quelt::sqlite::StateTrees::newestTables(database);
    rows.insert(rows.end(), logged.begin(), logged.end());
    return rows;
}

} // namespace

WeChatRecovery::WeChatRecovery(const SwOptions &options) : options_(options), progress_(options.progressPath()) {}

WeChatRecovery::Outcome WeChatRecovery::run()
{
    std::string error;
    // A schema SQLite finds malformed, or a file it refuses, still opens:
    // the chat tables are then those of the file's pages, each read by the
    // carver.
    bool malformed = false;
    InputDatabase mm = openInput(pages_, options_.inputPath(MESSAGE_DB), error, &malformed, &logFailures_[MESSAGE_DB]);
    if (!mm) {
        failure_ = std::string("cannot read ") + MESSAGE_DB + ": " + error;
        return Outcome::INPUT_UNREADABLE;
    }
    progress_.report(0);
    if (!result_.create(options_.resultPath())) {
        result_.discard();
        progress_.discard();
        failure_ = "cannot write " + options_.resultPath();
        return Outcome::NOT_WRITTEN;
    }
    const std::vector<ChatTable> tables = listChatTables(mm.get(), schemaRowsOf(pages_));
    if (pages_.isOpen() && !pages_.getRefusalIncident().succeeded())
        refusal_ = pages_.getRefusalIncident().getMessage();
    if (malformed && tables.empty()) {
        result_.discard();
        progress_.discard();
        failure_ = std::string("cannot read ") + MESSAGE_DB + ": " + error;
        return Outcome::INPUT_UNREADABLE;
    }
    readContacts(mm.get());
    progress_.report(CONTACTS_READ);
    assignChats(tables);
    recoverMessages(std::move(mm));
    if (nothingRead()) {
        result_.discard();
        progress_.discard();
        failure_ = std::string("cannot read ") + MESSAGE_DB + ": " + unreadReason_ + " (every chat table)";
        return Outcome::INPUT_UNREADABLE;
    }
    warning_ = warningText();
    progress_.report(PLACED);

    countChatsOfFriends();
    // A chat's deduce type is 1 when a contact table names its contact.
    for (size_t i = 0; i < chats_.size(); ++i)
        result_.addChatRoom(static_cast<long long>(i) + 1, friends_[chats_[i].friendIndex].rcFriendId,
                            friends_[chats_[i].friendIndex].wcFriend);
    for (const FriendRow &row : friends_)
        result_.addFriend(row);
    if (!result_.finish()) {
        result_.discard();
        progress_.discard();
        failure_ = "cannot write " + options_.resultPath();
        return Outcome::NOT_WRITTEN;
    }
    progress_.complete();
    return Outcome::DONE;
}

void WeChatRecovery::readContacts(sqlite3 *mm)
{
    // The contact and index databases are optional: an account without
    // them, or with copies that cannot be read, has fewer names.
    std::string ignored;
    if (InputDatabase contacts = openInput(options_.inputPath(CONTACT_DB), ignored, nullptr, &logFailures_[CONTACT_DB]))
        book_.readFriends(contacts.get());
    book_.readFriends(mm);
    if (InputDatabase index = openInput(options_.inputPath(INDEX_DB), ignored, nullptr, &logFailures_[INDEX_DB]))
        book_.readIndexedUserNames(index.get());
    for (const Contact &contact : book_.contacts()) {
        FriendRow row;
        row.rcFriendId = static_cast<long long>(friends_.size()) + 1;
        row.contact = contact;
        nameContact(row.contact);
        row.wcFriend = 1;
        row.deduceFriendType = kindOf(contact.usrName);
        friends_.push_back(std::move(row));
    }
}

void WeChatRecovery::assignChats(const std::vector<ChatTable> &tables)
{
    for (const ChatTable &table : tables) {
        Chat chat;
        chat.table = table;
        long found = book_.findByTableHash(table.hash);
        if (found >= 0) {
            chat.friendIndex = static_cast<size_t>(found);
        } else {
            // A chat with someone in no contact table: named by the index
            // when it knows the user name, else an unknown contact.
            FriendRow row;
            row.rcFriendId = static_cast<long long>(friends_.size()) + 1;
            row.obtainWay = OBTAINED_CARVED;
            row.contact.usrName = book_.indexedUserName(table.hash);
            row.contact.nickName = row.contact.usrName.empty() ? UNKNOWN_CONTACT_PREFIX + table.hash : row.contact.usrName;
            nameContact(row.contact);
            row.deduceFriendType = row.contact.usrName.empty() ? static_cast<long long>(KIND_UNKNOWN) : kindOf(row.contact.usrName);
            chat.friendIndex = friends_.size();
            friends_.push_back(std::move(row));
        }
        chat.chatRoom = friends_[chat.friendIndex].deduceFriendType == KIND_CHAT_ROOM;
        chats_.push_back(std::move(chat));
    }
}

void WeChatRecovery::copyLiveMessages(sqlite3 *mm)
{
    ChatInserter inserter(result_);
    for (size_t i = 0; i < chats_.size(); ++i) {
        copyLiveMessages(mm, static_cast<int>(i), inserter);
        progress_.report(CONTACTS_READ + (LIVE_COPIED - CONTACTS_READ) * static_cast<double>(i + 1) / chats_.size());
    }
    inserter.finish();
    // The sets are built while the carving runs; the live rows that a
    // repair adds join them later.
    live_.seal();
}

void WeChatRecovery::copyLiveMessages(sqlite3 *mm, int chat, ChatInserter &inserter)
{
    // One statement a table: each lookup of a table by name costs SQLite a
    // walk of a list that grows with the number of tables.
    Statement rows = prepare(mm, "SELECT * FROM " + quoted(chats_[static_cast<size_t>(chat)].table.name));
    const long long firstRow = chatRows_ + 1;
    // A table that cannot be read at all gave no row: every live row the
    // carver reads on its pages is one its read missed.
    // Nor does one whose declaration SQLite reads, past a damaged byte, in
    // another layout of columns than the phone wrote its rows in.
    const std::string &declaration = chats_[static_cast<size_t>(chat)].table.createSql;
    const bool departs = rows && declarationDeparts(declaration);
    if (!rows || departs) {
        unreadChat(departs ? "a damaged declaration of its columns" : sqlite3_errmsg(mm), 0);
        reads_.add(chat, RowsRead(true), firstRow, true);
        return;
    }
    // A table of another shape holds no messages to read: not a failure.
    const std::vector<int> at = columnPositions(rows.get(), LIVE_COLUMNS);
    if (at[CREATE_TIME] < 0 || at[MESSAGE] < 0)
        return;
    int step = SQLITE_ROW;
    RowsRead read(at[MES_LOCAL_ID] >= 0);
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        ChatMessage &message = inserter.next().message;
        readLiveRow(rows.get(), at, message);
        if (read.repeats(message.mesLocalId, rowKeyOf(message, identityOf(message)), message.createTime))
            continue;
        live_.add(message);
        addRow(inserter, chat, OBTAINED_LIVE);
    }
    read.finish();
    // The rows read before a failure stay in the result; the carver reads
    // the rest as live cells where it can.
    const bool failed = step != SQLITE_DONE;
    if (failed)
        unreadChat(sqlite3_errmsg(mm), read.times().size());
    reads_.add(chat, std::move(read), firstRow, failed);
}

bool WeChatRecovery::declarationDeparts(const std::string &createSql)
{
    // The chat tables' declarations differ in their names alone.
    const std::string columns = createSql.substr(std::min(createSql.find('('), createSql.size()));
    auto known = departingColumns_.find(columns);
    if (known == departingColumns_.end())
        known = departingColumns_.emplace(columns, quelt::sqlite::schema::DeclarationMend::departs(createSql)).first;
    return known->second;
}

void WeChatRecovery::addRow(ChatInserter &inserter, int chat, ObtainWay way)
{
    ChatInserter::Row &row = inserter.next();
    const Chat &owner = chats_[static_cast<size_t>(chat)];
    ++chatRows_;
    row.rcChatId = chat + 1;
    row.way = way;
    if (owner.chatRoom)
        row.taggedUserName = memberPrefixOf(row.message);
    else
        row.taggedUserName.clear();
    count(chat, row.message, way);
    inserter.add();
}

void WeChatRecovery::unreadChat(const std::string &reason, size_t rowsGiven)
{
    if (unreadChats_ + partlyReadChats_ == 0)
        unreadReason_ = reason;
    if (rowsGiven == 0) {
        ++unreadChats_;
    } else {
        ++partlyReadChats_;
        partlyReadRows_ += static_cast<long long>(rowsGiven);
    }
}

bool WeChatRecovery::nothingRead() const
{
    return !chats_.empty() && unreadChats_ == chats_.size() && lostCount_ == 0 &&
           std::none_of(chats_.begin(), chats_.end(), [](const Chat &chat) { return chat.rows > 0; });
}

std::string WeChatRecovery::readFailures() const
{
    if (unreadChats_ + partlyReadChats_ == 0)
        return "";
    const std::string of = " of " + std::to_string(chats_.size()) + " chat tables of " + MESSAGE_DB;
    const std::string inPart = " only in part (" + std::to_string(partlyReadRows_) + " messages before the failure)";
    std::string text;
    if (unreadChats_ > 0)
        text = std::to_string(unreadChats_) + of + " could not be read";
    if (partlyReadChats_ > 0)
        text += unreadChats_ > 0 ? ", " + std::to_string(partlyReadChats_) + inPart
                                 : std::to_string(partlyReadChats_) + of + " could be read" + inPart;
    return text + ": " + unreadReason_;
}

void WeChatRecovery::nameDamagedTables(const quelt::sqlite::PageMap::TableWalk &walk,
                                       const std::vector<int> &damagedChats)
{
    damagedTables_.clear();
    for (const std::vector<std::string> *names : {&walk.damaged, &walk.undecidedAmong}) {
        for (const std::string &name : *names) {
            if (!name.empty())
                damagedTables_[name];
        }
    }
    for (const std::string &name : walk.listedFree) {
        if (!name.empty())
            damagedTables_[name].push_back("pages listed free");
    }
    for (int chat : damagedChats)
        damagedTables_[chats_[static_cast<size_t>(chat)].table.name];
}

void WeChatRecovery::noteDepartures(const ChatReads::KeptRows &kept)
{
    std::vector<std::string> &details = damagedTables_[chats_[static_cast<size_t>(kept.chat)].table.name];
    if (kept.leftOut > 0)
        details.push_back(std::to_string(kept.leftOut) + " rows of its read left out");
    if (kept.added > 0)
        details.push_back(std::to_string(kept.added) + " rows its read missed added");
}

std::string WeChatRecovery::warningText() const
{
    std::string text = refusal_.empty() ? "" : std::string(MESSAGE_DB) + ": " + refusal_;
    const std::string failures = readFailures();
    text += text.empty() || failures.empty() ? failures : "; " + failures;
    for (const auto &log : logFailures_) {
        if (log.second.empty())
            continue;
        text += text.empty() ? "" : "; ";
        text += log.second;
    }
    if (undecidedPages_ > 0) {
        text += text.empty() ? "" : "; ";
        text += "the chat of " + std::to_string(undecidedPages_) + " pages of " + MESSAGE_DB +
                " cannot be told: their messages are kept as lost ones";
    }
    if (damagedTables_.empty())
        return text;
    text += text.empty() ? "" : "; ";
    text += std::string("damaged tables of ") + MESSAGE_DB + ": ";
    // Each is named: what is said of a table is said of it alone.
    bool first = true;
    for (const auto &table : damagedTables_) {
        text += (first ? "" : ", ") + table.first;
        first = false;
        for (size_t i = 0; i < table.second.size(); ++i)
            text += (i == 0 ? " (" : ", ") + table.second[i] + (i + 1 == table.second.size() ? ")" : "");
    }
    return text;
}

bool WeChatRecovery::carveChats(CarvedRows wanted, quelt::sqlite::SeekProgressIndicator &indicator,
                                std::vector<CarvedMessage> &carved, quelt::sqlite::PageMap::TableWalk *walk,
                                const std::vector<std::string> *onlyTables, KeptLiveRows *keptLive)
{
    std::vector<std::string> chatTables;
    for (const Chat &chat : chats_)
        chatTables.push_back(chat.table.name);
    const std::string createSql = chats_.empty() ? std::string() : chats_.front().table.createSql;
    const std::string path = options_.inputPath(MESSAGE_DB);
    quelt::common::Incident reopened;
    if (!pages_.isOpen())
        pages_.open(path, logOf(path), reopened);
    const bool done = carveChatMessages(pages_, createSql, chatTables, options_.threads, &indicator, wanted, carved,
                                        walk, onlyTables, keptLive);
    // The image is not held past a carving while the rows are copied and
    // placed: another carving loads it again.
    pages_.close();
    return done;
}

void WeChatRecovery::recoverMessages(InputDatabase mm)
{
    // The carver reads the file's pages on threads of its own while the live
    // rows are copied, and tells the chat of each page; the carved rows are
    // placed and sorted there too, and the copies of live rows left out once
    // all are read, those the carver reads past the damage of a table
    // included. Where the walk finds that a chat's read strays from its own
    // pages, or cannot tell a page's chat, the carver keeps those pages'
    // live rows too, to mend the reads with.
    quelt::sqlite::SeekProgressIndicator indicator;
    std::vector<CarvedMessage> carved;
    std::vector<int> places;
    quelt::sqlite::PageMap::TableWalk walk;
    KeptLiveRows keptLive;
    keptLive.choose = [](const quelt::sqlite::PageMap::TableWalk &told) {
        std::vector<uint8_t> pages(told.tableOfPage.size(), 0);
        for (size_t n = 1; n < pages.size(); ++n) {
            const int chat = told.tableOfPage[n];
            pages[n] = chat != NO_CHAT && readStrays(told, chat);
        }
        for (unsigned n : told.undecided)
            pages[n] = 1;
        return pages;
    };
    std::future<CarvedForms> forms = std::async(std::launch::async, [&] {
        carveChats(CarvedRows::DELETED, indicator, carved, &walk, nullptr, &keptLive);
        for (const CarvedMessage &found : carved)
            places.push_back(chatOfPage(walk.tableOfPage, found.pageNumber));
        return CarvedForms(carved, places);
    });

    copyLiveMessages(mm.get());
    mm.close();
    progress_.report(LIVE_COPIED);

    const CarvedForms sorted = awaitCarving(forms, indicator, progress_, LIVE_COPIED, CARVED);
    const std::vector<int> damaged = reads_.damaged(walk);
    nameDamagedTables(walk, damaged);
    for (const auto &chat : reads_.repeated(damaged))
        damagedTables_[chats_[static_cast<size_t>(chat.first)].table.name].push_back(
            std::to_string(chat.second) + " rows its read repeated, kept once");
    if (!damaged.empty() || !walk.undecided.empty()) {
        repairDamagedChats(damaged, walk, keptLive.rows);
        live_.seal();
    }
    reads_ = ChatReads();
    placeCarved(carved, places, sorted);
}

void WeChatRecovery::carveLiveRowsOfSoundChats(const std::vector<int> &damaged,
                                               const quelt::sqlite::PageMap::TableWalk &walk,
                                               std::vector<CarvedMessage> &live)
{
    // A chat whose read failed on pages the walk finds whole: its pages are
    // carved again for their live rows.
    std::vector<std::string> sound;
    std::vector<bool> carving(chats_.size(), false);
    for (int chat : damaged) {
        if (!readStrays(walk, chat)) {
            sound.push_back(chats_[static_cast<size_t>(chat)].table.name);
            carving[static_cast<size_t>(chat)] = true;
        }
    }
    if (sound.empty()) {
        progress_.report(LIVE_CARVED);
        return;
    }
    quelt::sqlite::SeekProgressIndicator indicator;
    std::vector<CarvedMessage> found;
    std::future<bool> carved = std::async(std::launch::async, [&] {
        return carveChats(CarvedRows::LIVE, indicator, found, nullptr, &sound, nullptr);
    });
    awaitCarving(carved, indicator, progress_, CARVED, LIVE_CARVED);
    // The undecided pages, carved too, gave their rows in the first carving.
    for (CarvedMessage &row : found) {
        const int chat = chatOfPage(walk.tableOfPage, row.pageNumber);
        if (chat != NO_CHAT && carving[static_cast<size_t>(chat)])
            live.push_back(std::move(row));
    }
}

void WeChatRecovery::repairDamagedChats(const std::vector<int> &damaged, const quelt::sqlite::PageMap::TableWalk &walk,
                                        std::vector<CarvedMessage> &live)
{
    carveLiveRowsOfSoundChats(damaged, walk, live);
    ChatReads::Repair repair = reads_.repair(damaged, walk, live);
    // Only live rows of the damaged chats are counted so far.
    result_.removeChats(repair.strays);
    for (const ChatReads::KeptRows &kept : repair.kept) {
        Chat &chat = chats_[static_cast<size_t>(kept.chat)];
        chat.rows = kept.rows;
        chat.lastTime = kept.lastTime;
        noteDepartures(kept);
    }
    ChatInserter inserter(result_);
    for (UnreadRow &found : repair.unread) {
        ChatMessage &message = inserter.next().message;
        message = std::move(found.message);
        live_.add(message);
        addRow(inserter, found.chat, OBTAINED_LIVE);
    }
    inserter.finish();
    for (const auto &cell : repair.notLive)
        live_.forget(cell.first, cell.second);
    undecidedPages_ = walk.undecided.size();
    for (const CarvedMessage &found : repair.unplaced) {
        live_.add(found.message);
        result_.addLostChat(++lostCount_, found.pageNumber, found.message, memberPrefixOf(found.message),
                            OBTAINED_LIVE);
    }
}

void WeChatRecovery::placeCarved(const std::vector<CarvedMessage> &carved, const std::vector<int> &places,
                                 const CarvedForms &forms)
{
    const std::vector<size_t> kept = forms.keepOncePerPlace(live_, carved);

    // Messages placed in a chat first, so that a lost message a chat
    // already holds is left out.
    std::vector<uint64_t> placed;
    ChatInserter inserter(result_);
    for (size_t i : kept) {
        const int owner = places[i];
        const ChatMessage &message = carved[i].message;
        if (owner == NO_CHAT)
            continue;
        placed.push_back(forms.nearIdentity(i));
        inserter.next().message = message;
        addRow(inserter, owner, OBTAINED_CARVED);
    }
    inserter.finish();
    std::sort(placed.begin(), placed.end());
    std::unordered_set<uint64_t> lost;
    for (size_t i : kept) {
        const ChatMessage &message = carved[i].message;
        if (places[i] != NO_CHAT)
            continue;
        const uint64_t near = forms.nearIdentity(i);
        if (!std::binary_search(placed.begin(), placed.end(), near) && lost.insert(near).second)
            result_.addLostChat(++lostCount_, carved[i].pageNumber, message, memberPrefixOf(message), OBTAINED_CARVED);
    }
}

void WeChatRecovery::count(int chat, const ChatMessage &message, ObtainWay way)
{
    Chat &counted = chats_[static_cast<size_t>(chat)];
    ++counted.rows;
    if (way == OBTAINED_CARVED)
        ++counted.carvedRows;
    counted.lastTime = std::max(counted.lastTime, message.createTime);
}

void WeChatRecovery::countChatsOfFriends()
{
    for (const Chat &chat : chats_) {
        FriendRow &row = friends_[chat.friendIndex];
        row.chatNum += chat.rows;
        row.rcChatNum += chat.carvedRows;
        row.lastChatTime = std::max(row.lastChatTime, chat.lastTime);
    }
}

} // namespace sw
