#include "addressbook/IosAddressBookSeeker.h"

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

// The content table as the address book of most iOS versions creates it.
const char *const AB_PFTSC_TABLE =
    "CREATE TABLE ABPersonFullTextSearch_content (docid INTEGER PRIMARY KEY, c0First TEXT, c1Last TEXT, "
    "c2Middle TEXT, c3FirstPhonetic TEXT, c4MiddlePhonetic TEXT, c5LastPhonetic TEXT, c6Organization TEXT, "
    "c7Department TEXT, c8Note TEXT, c9Birthday TEXT, c10JobTitle TEXT, c11Nickname TEXT, c12Prefix TEXT, "
    "c13Suffix TEXT, c14DisplayName TEXT, c15Phone TEXT, c16Email TEXT, c17Address TEXT, "
    "c18SocialProfile TEXT, c19URL TEXT,  c20RelatedNames TEXT, c21IM TEXT, c22Date TEXT, "
    "c23SupplementalCompositeNameTerms TEXT);";

const char *const AB_PFTSC_TABLE_NAME = "ABPersonFullTextSearch_content";
// Far more than any address book declares; a longer list is not one.
const unsigned MAX_OWN_COLUMNS = 256;
// table_info's pk of the first key column; the content table's key is docid alone.
const long long FIRST_KEY_COLUMN = 1;

using Columns = std::vector<std::string>;

// The column names of a table, in order.
Columns columnNames(const schema::Table &table)
{
    Columns names;
    Incident incident;
    for (uint32_t i = 0; i < table.getFieldNum(); ++i)
        names.push_back(table.getFieldByFieldIndex(i, incident).getFieldName());
    return names;
}

bool sameNames(const Columns &left, const Columns &right)
{
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), common::StringFacility::caseInsensitiveCompare);
}

std::string textOf(const std::shared_ptr<baseapi::ColValue> &cell)
{
    return cell && cell->isText() ? cell->getTextValue() : "";
}

// The content table as the file itself declares it, as SQLite reads it from
// the file's schema (read-only, immutable); null when the file or the table
// cannot be read. The full-text module declares its content columns without
// a type: they are typed TEXT, as in the fixed declaration, so that records
// are carved alike whatever the layout.
std::unique_ptr<schema::Table> ownContentTable(const std::string &path, const std::string &walPath)
{
    Incident incident;
    baseapi::ResultSet info;
    {
        const auto db = Database::connect(path, walPath, incident);
        if (!db)
            return nullptr;
        baseapi::SqliteAssistant::query(db.get(), MAX_OWN_COLUMNS + 1,
                                        "PRAGMA table_info('" + std::string(AB_PFTSC_TABLE_NAME) + "')", info,
                                        incident);
    }
    if (!incident.succeeded() || info.getRowsNum() == 0 || info.getRowsNum() > MAX_OWN_COLUMNS)
        return nullptr;
    Columns names;
    std::string declaration = "CREATE TABLE " + std::string(AB_PFTSC_TABLE_NAME) + " (";
    for (unsigned i = 0; i < info.getRowsNum(); ++i) {
        const std::string type = textOf(info.getValue(i, "type"));
        const auto primaryKey = info.getValue(i, "pk");
        names.push_back(textOf(info.getValue(i, "name")));
        declaration += (i > 0 ? ", " : "") + names.back() + " " + (type.empty() ? "TEXT" : type);
        if (primaryKey && primaryKey->isInteger() && primaryKey->getIntegerValue() == FIRST_KEY_COLUMN)
            declaration += " PRIMARY KEY";
    }
    std::unique_ptr<schema::Table> table(schema::Table::parse(declaration + ");", incident));
    // A name that is no plain identifier could read as more than one column.
    if (!table || !table->check() || !sameNames(columnNames(*table), names))
        return nullptr;
    return table;
}

// A live contact as both reads can give it: its docid and its text items,
// washed as the carved row keeps them.
using ContactKeys = std::multiset<std::string>;
const char KEY_SEPARATOR = '\x1f';

// SQLite's own read of the content table, every item, up to where it fails:
// the rows that name someone, as the reader keeps only those.
ContactKeys sqliteReadContacts(baseapi::SqliteConnection db, const AbContentColumns &columns)
{
    ContactKeys keys;
    if (!db)
        return keys;
    std::string sql = "SELECT rowid";
    for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
        const std::string &column = columns.of(static_cast<AbTextItem>(item));
        sql += ", " + (column.empty() ? std::string("NULL") : "\"" + column + "\"");
    }
    sql += std::string(" FROM ") + AB_PFTSC_TABLE_NAME;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto at = [](AbTextItem item) { return static_cast<int>(item) + 1; };
            if (std::all_of(std::begin(AB_NAME_ITEMS), std::end(AB_NAME_ITEMS), [&](AbTextItem item) {
                    return sqlite3_column_type(statement, at(item)) == SQLITE_NULL;
                }))
                continue;
            std::string key = std::to_string(sqlite3_column_int64(statement, 0));
            for (unsigned item = 0; item < AB_TEXT_ITEMS; ++item) {
                const int column = at(static_cast<AbTextItem>(item));
                key += KEY_SEPARATOR;
                if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                    key += common::StringFacility::washUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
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
    parseAbPFTSCTable(incident);
    if (!incident.succeeded())
        return;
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
    if (beforeCarve_)
        beforeCarve_(threads);
    timer.start();
    uint32_t found = seekAbPFTSCs(threads, incident);
    if (afterCarve_)
        afterCarve_(timer.elapsed(), found);
}

void IosAddressBookSeeker::parseAbPFTSCTable(Incident &incident)
{
    table_.reset(schema::Table::parse(AB_PFTSC_TABLE, incident));
    if (!table_)
        return;
    if (!table_->check()) {
        incident.set(Incident::FAIL_GENERAL, "Check 'AbPersonFullTextSearch_content' table fail!", SOURCE,
                     "parseAbPFTSCTable", __LINE__);
        return;
    }
    // Other iOS versions insert or drop columns: such a file is carved with
    // its own layout.
    std::unique_ptr<schema::Table> own = ownContentTable(databasePath_, walPath_);
    if (own && !sameNames(columnNames(*own), columnNames(*table_)))
        table_ = std::move(own);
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
        handlers.push_back(std::make_unique<NativeAbPFTSCSeekEventHandler>(data_, database_.getPageSize(),
                                                                           usablePageSize, columns_));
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
    for (const auto &handler : handlers)
        rows_.insert(rows_.end(), handler->getRows().begin(), handler->getRows().end());
    std::sort(rows_.begin(), rows_.end(), byDocid);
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
