#ifndef QUELT_SQLITE_IAB_IOSADDRESSBOOKSEEKER_H
#define QUELT_SQLITE_IAB_IOSADDRESSBOOKSEEKER_H

#include "addressbook/AbPersonFullTextSearchContent.h"
#include "carve/Database.h"
#include "carve/PageMap.h"
#include "common/Incident.h"
#include "carve/SeekProgressIndicator.h"
#include "schema/Table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace iab {

// Recovers the contacts of an address-book database, live and deleted, by
// carving its full-text content table out of the raw pages in its own
// layout (see AbContentLayout), records that spill onto overflow pages
// along their chains. SQLite's own read of the table is run beside the
// carving, to tell where the contacts of the table's pages depart from it.
class IosAddressBookSeeker {
public:
    using Row = AbPersonFullTextSearchContent;
    using BeforeLoad = std::function<void()>;
    using AfterLoad = std::function<void(uint64_t elapsedMs, uint64_t bytes)>;
    using BeforeCarve = std::function<void(uint32_t threads)>;
    using AfterCarve = std::function<void(uint64_t elapsedMs, uint32_t rows)>;

    // The database is read with its write-ahead log at walPath, where one is
    // given, as SQLite reads the pair.
    explicit IosAddressBookSeeker(const std::string &databasePath, const std::string &walPath = std::string());
    ~IosAddressBookSeeker();
    IosAddressBookSeeker(const IosAddressBookSeeker &) = delete;
    IosAddressBookSeeker &operator=(const IosAddressBookSeeker &) = delete;

    // Closes the file, drops the loaded bytes and the found rows.
    void reset();

    // Not owned; must outlive seek.
    void registerSeekAbPFTSCProgressIndicator(SeekProgressIndicator *indicator) { indicator_ = indicator; }
    void registerCallbacksToReadDatabaseData(BeforeLoad beforeLoad, AfterLoad afterLoad);
    void registerCallbacksToSeekAbPFTSCs(BeforeCarve beforeCarve, AfterCarve afterCarve);

    // Appends the rows carved with this many threads to the found rows and
    // orders them all by docid.
    void seek(uint32_t threads, common::Incident &incident);
    std::vector<std::shared_ptr<Row>> getAbPFTSCs() const { return rows_; }
    // After seek: a failure naming what SQLite refuses the file for (a file
    // shorter than its header says, a damaged page size...), read past; the
    // rows were carved from the pages the file holds. A success otherwise.
    common::Incident getRefusalIncident() const { return database_.getRefusalIncident(); }
    // After seek: a failure naming the log where SQLite does not read all of
    // it (frames past its last valid commit, carved as superseded versions).
    common::Incident getLogIncident() const { return database_.getLogIncident(); }
    // After seek: a failure naming the content table where the contacts
    // found live are not those SQLite's own read of the table gives (its
    // pages damaged), or the freelist lists a page of it; a success
    // otherwise. The contacts found are those of the table's own pages.
    common::Incident getDepartureIncident() const { return departure_; }

private:
    void parseAbPFTSCTable(common::Incident &incident);
    void openDatabase(common::Incident &incident);
    void readDatabaseData(common::Incident &incident);
    uint32_t seekAbPFTSCs(uint32_t threads, common::Incident &incident);
    // Sets the departure incident: the docids SQLite's read gives against
    // the live rows found, and whether the walk found the table's pages
    // listed free.
    void tellDepartures(const PageMap::TableWalk &walk);

    std::string databasePath_;
    std::string walPath_;
    std::shared_ptr<schema::Table> table_;
    AbContentColumns columns_;
    Database database_;
    std::shared_ptr<char> data_;
    SeekProgressIndicator *indicator_ = nullptr;
    std::vector<std::shared_ptr<Row>> rows_;
    common::Incident departure_;
    BeforeLoad beforeLoad_;
    AfterLoad afterLoad_;
    BeforeCarve beforeCarve_;
    AfterCarve afterCarve_;
};

} // namespace iab
} // namespace sqlite
} // namespace quelt

#endif
