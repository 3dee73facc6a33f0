#include "addressbook/IosAddressBookSeeker.h"

#include "addressbook/AbContentLayout.h"
#include "addressbook/NativeAbPFTSCFilter.h"
#include "addressbook/NativeAbPFTSCSeekEventHandler.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"
#include "sqlite/SqliteConnection.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "carve/UsableSize.h"
#include "common/StringFacility.h"
#include "common/Timer.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace quelt {
namespace sqlite {
namespace iab {

using common::Incident;

namespace {

const char *const SOURCE = "src/IosAddressBookSeeker";

const char *const AB_PFTSC_TABLE_NAME = AbContentLayout::TABLE_NAME;

// A live contact as both reads can give it: its docid and its text items,
// washed as the carved row keeps them.
using ContactKeys = std::multiset<std::string>;
const char KEY_SEPARATOR = '\x1f';

// SQLite's own read of the content table, every item, up to where it fails:
// the rows that name someone, as the reader keeps only those. The values
// are taken by their places in the records, whatever names a damaged
// declaration gives them.
ContactKeys sqliteReadContacts(baseapi::SqliteConnection db, const AbContentColumns &columns)
{
    ContactKeys keys;
    if (!db)
        return keys;
    const std::string sql = std::string("SELECT rowid, * FROM ") + AB_PFTSC_TABLE_NAME;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        const unsigned read = static_cast<unsigned>(sqlite3_column_count(statement));
        // Past the rowid, the record's values in their places.
        const auto at = [&](AbTextItem item) {
            const unsigned place = columns.placeOf(item);
            return place == AbContentColumns::NO_PLACE || place + 1 >= read ? -1 : static_cast<int>(place + 1);
        };
        const auto type = [&](AbTextItem item) {
            return at(item) < 0 ? SQLITE_NULL : sqlite3_column_type(statement, at(item));
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (std::all_of(std::begin(AB_NAME_ITEMS), std::end(AB_NAME_ITEMS),
                            [&](AbTextItem item) { return type(item) == SQLITE_NULL; }))
                continue;
            std::string key = std::to_string(sqlite3_column_int64(statement, 0));
            for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
                const AbTextItem textItem = static_cast<AbTextItem>(item);
                key += KEY_SEPARATOR;
                if (type(textItem) == SQLITE_TEXT)
                    key += common::StringFacility::washUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, at(textItem))));
            }
            keys.insert(key);
        }
    }
    sqlite3_finalize(statement);
    return keys;
}

ContactKeys liveContacts(const std::vector<std::shared_ptr<AbPersonFullTextSearchContent>> &rows)
{
    ContactKeys keys;
    for (const auto &row : rows) {
        if (row->getDeletedStatus() != Entity::DELETED_STATUS_NORMAL)
            continue;
        std::string key = row->isValid(AbPersonFullTextSearchContent::DOCID) ? std::to_string(row->getDocid()) : "";
        for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item)
            key += KEY_SEPARATOR + row->getText(static_cast<AbTextItem>(item));
        keys.insert(key);
    }
    return keys;
}

// Rows with a docid by docid, before the rows without one.
bool byDocid(const std::shared_ptr<AbPersonFullTextSearchContent> &left,
             const std::shared_ptr<AbPersonFullTextSearchContent> &right)
{
    bool leftValid = left->isValid(AbPersonFullTextSearchContent::DOCID);
    bool rightValid = right->isValid(AbPersonFullTextSearchContent::DOCID);
    if (leftValid && rightValid)
        return left->getDocid() < right->getDocid();
    return leftValid && !rightValid;
}

// The contact a deleted row holds, its docid aside.
std::string textsOf(const AbPersonFullTextSearchContent &row)
{
    std::string key;
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item)
        key += KEY_SEPARATOR + row.getText(static_cast<AbTextItem>(item));
    return key;
}

// A deleted contact is shown once, however many copies of its record the
// pages keep (older versions of pages, the stale copies a page's rebuild
// leaves): of rows alike, the first (rows is in docid order, so one with a
// docid) is kept, and a row alike under another docid is another contact.
void keepDeletedOnce(std::vector<std::shared_ptr<AbPersonFullTextSearchContent>> &rows)
{
    std::map<std::string, int64_t> kept; // by texts, the docid kept, or NO_DOCID
    const int64_t NO_DOCID = -1;
    std::vector<std::shared_ptr<AbPersonFullTextSearchContent>> once;
    for (auto &row : rows) {
        const bool deleted = row->getDeletedStatus() != Entity::DELETED_STATUS_NORMAL;
        const int64_t docid = row->isValid(AbPersonFullTextSearchContent::DOCID) ? row->getDocid() : NO_DOCID;
        if (deleted) {
            auto alike = kept.find(textsOf(*row));
            if (alike != kept.end() && (docid == NO_DOCID || alike->second == docid))
                continue;
            kept.insert({textsOf(*row), docid});
        }
        once.push_back(std::move(row));
    }
    rows.swap(once);
}

} // namespace

IosAddressBookSeeker::IosAddressBookSeeker(const std::string &databasePath, const std::string &walPath)
    : databasePath_(databasePath), walPath_(walPath)
{
}

IosAddressBookSeeker::~IosAddressBookSeeker()
{
    reset();
}

void IosAddressBookSeeker::reset()
{
    database_.close();
    data_.reset();
    rows_.clear();
}

void IosAddressBookSeeker::registerCallbacksToReadDatabaseData(BeforeLoad beforeLoad, AfterLoad afterLoad)
{
    beforeLoad_ = std::move(beforeLoad);
    afterLoad_ = std::move(afterLoad);
}

void IosAddressBookSeeker::registerCallbacksToSeekAbPFTSCs(BeforeCarve beforeCarve, AfterCarve afterCarve)
{
    beforeCarve_ = std::move(beforeCarve);
    afterCarve_ = std::move(afterCarve);
}

void IosAddressBookSeeker::seek(uint32_t threads, Incident &incident)
{
    common::Timer timer;
    openDatabase(incident);
    if (!incident.succeeded())
        return;
    if (beforeLoad_)
        beforeLoad_();
    timer.start();
    readDatabaseData(incident);
    if (!incident.succeeded())
        return;
    if (afterLoad_)
        afterLoad_(timer.elapsed(), static_cast<uint64_t>(database_.getPages()) * database_.getPageSize());
    parseAbPFTSCTable(incident);
    if (!incident.succeeded())
        return;
    if (beforeCarve_)
        beforeCarve_(threads);
    timer.start();
    uint32_t found = seekAbPFTSCs(threads, incident);
    if (afterCarve_)
        afterCarve_(timer.elapsed(), found);
}

void IosAddressBookSeeker::parseAbPFTSCTable(Incident &incident)
{
    table_ = AbContentLayout::of(databasePath_, walPath_, database_);
    if (!table_) {
        incident.set(Incident::FAIL_GENERAL, "Check 'AbPersonFullTextSearch_content' table fail!", SOURCE,
                     "parseAbPFTSCTable", __LINE__);
        return;
    }
    columns_ = AbContentColumns(*table_);
}

void IosAddressBookSeeker::openDatabase(Incident &incident)
{
    database_.open(databasePath_, walPath_, incident);
}

void IosAddressBookSeeker::readDatabaseData(Incident &incident)
{
    std::shared_ptr<char> data = database_.getData(incident);
    if (incident.succeeded())
        data_ = data;
}

uint32_t IosAddressBookSeeker::seekAbPFTSCs(uint32_t threads, Incident &incident)
{
    threads = std::max<uint32_t>(threads, 1);
    uint32_t usablePageSize = sqlite::UsableSize::of(database_);
    std::vector<std::unique_ptr<NativeAbPFTSCSeekEventHandler>> handlers;
    std::vector<SeekEventHandler *> slots;
    for (uint32_t i = 0; i < threads; ++i) {
        handlers.push_back(std::make_unique<NativeAbPFTSCSeekEventHandler>(
            data_, database_.getPageSize(), usablePageSize, columns_, table_->getFieldNum()));
        handlers.back()->tellLiveByWalk();
        slots.push_back(handlers.back().get());
    }
    NativeAbPFTSCFilter filter(columns_);
    // A note of a few KB spills the columns after it onto overflow pages:
    // live records are read whole along their chains, carved ones as far
    // as their chains survive.
    const bool followOverflow = true;
    SqliteDatabaseSeeker seeker(database_, *table_, &filter, followOverflow);
    PageMap::TableWalk walk;
    seeker.reportTableWalk(&walk);
    seeker.seek(threads, indicator_, slots.data(), incident);
    if (!incident.succeeded())
        return 0;
    std::vector<std::shared_ptr<Row>> found;
    for (const auto &handler : handlers)
        found.insert(found.end(), handler->getRows().begin(), handler->getRows().end());
    std::stable_sort(found.begin(), found.end(), byDocid);
    keepDeletedOnce(found);
    rows_.insert(rows_.end(), found.begin(), found.end());
    std::stable_sort(rows_.begin(), rows_.end(), byDocid);
    tellDepartures(walk);
    return static_cast<uint32_t>(rows_.size());
}

void IosAddressBookSeeker::tellDepartures(const PageMap::TableWalk &walk)
{
    departure_.reset();
    Incident unread;
    const ContactKeys read = sqliteReadContacts(database_.connect(unread), columns_);
    const ContactKeys found = liveContacts(rows_);
    std::vector<std::string> leftOut, added;
    std::set_difference(read.begin(), read.end(), found.begin(), found.end(), std::back_inserter(leftOut));
    std::set_difference(found.begin(), found.end(), read.begin(), read.end(), std::back_inserter(added));
    const bool listedFree = std::any_of(walk.listedFree.begin(), walk.listedFree.end(), [](const std::string &name) {
        return common::StringFacility::caseInsensitiveCompare(name, AB_PFTSC_TABLE_NAME);
    });
    // One table is told of: the content table.
    const bool strays = !walk.reads.empty() && walk.reads.front().strays();
    if (leftOut.empty() && added.empty() && !listedFree && !strays)
        return;
    std::string message = std::string("table[") + AB_PFTSC_TABLE_NAME + "] damaged: its live contacts read from its own pages, ["
        + std::to_string(added.size()) + "] that SQLite's read misses, [" + std::to_string(leftOut.size())
        + "] of its read left out";
    if (strays)
        message += ", SQLite's read strays from its pages";
    if (listedFree)
        message += ", its pages listed free";
    departure_.set(Incident::FAIL_GENERAL, message + "!", SOURCE, "tellDepartures", __LINE__);
}

} // namespace iab
} // namespace sqlite
} // namespace quelt
