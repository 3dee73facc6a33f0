#include "IosAddressBookSeeker.h"

#include "NativeAbPFTSCFilter.h"
#include "NativeAbPFTSCSeekEventHandler.h"
#include "SqliteDatabaseSeeker.h"
#include "Timer.h"

#include <algorithm>

namespace quelt {
namespace sqlite {
namespace iab {

using common::Incident;

namespace {

const char *const SOURCE = "src/IosAddressBookSeeker";

// The content table as the address book creates it; the database's own
// schema is never read.
const char *const AB_PFTSC_TABLE =
    "CREATE TABLE ABPersonFullTextSearch_content (docid INTEGER PRIMARY KEY, c0First TEXT, c1Last TEXT, "
    "c2Middle TEXT, c3FirstPhonetic TEXT, c4MiddlePhonetic TEXT, c5LastPhonetic TEXT, c6Organization TEXT, "
    "c7Department TEXT, c8Note TEXT, c9Birthday TEXT, c10JobTitle TEXT, c11Nickname TEXT, c12Prefix TEXT, "
    "c13Suffix TEXT, c14DisplayName TEXT, c15Phone TEXT, c16Email TEXT, c17Address TEXT, "
    "c18SocialProfile TEXT, c19URL TEXT,  c20RelatedNames TEXT, c21IM TEXT, c22Date TEXT, "
    "c23SupplementalCompositeNameTerms TEXT);";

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

IosAddressBookSeeker::IosAddressBookSeeker(const std::string &databasePath) : databasePath_(databasePath) {}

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
    if (table_ && !table_->check())
        incident.set(Incident::FAIL_GENERAL, "Check 'AbPersonFullTextSearch_content' table fail!", SOURCE,
                     "parseAbPFTSCTable", __LINE__);
}

void IosAddressBookSeeker::openDatabase(Incident &incident)
{
    database_.open(databasePath_, incident);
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
    uint32_t usablePageSize = database_.getPageSize() - database_.getReservedSpacePerPage();
    std::vector<std::unique_ptr<NativeAbPFTSCSeekEventHandler>> handlers;
    std::vector<SeekEventHandler *> slots;
    for (uint32_t i = 0; i < threads; ++i) {
        handlers.push_back(std::make_unique<NativeAbPFTSCSeekEventHandler>(data_, database_.getPageSize(),
                                                                           usablePageSize));
        slots.push_back(handlers.back().get());
    }
    NativeAbPFTSCFilter filter;
    SqliteDatabaseSeeker seeker(database_, *table_, &filter, false);
    seeker.seek(threads, indicator_, slots.data(), incident);
    if (!incident.succeeded())
        return 0;
    for (const auto &handler : handlers)
        rows_.insert(rows_.end(), handler->getRows().begin(), handler->getRows().end());
    std::sort(rows_.begin(), rows_.end(), byDocid);
    return static_cast<uint32_t>(rows_.size());
}

} // namespace iab
} // namespace sqlite
} // namespace quelt
