#include "ContactsFlipOracle.h"

#include "ContactsFixtures.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "carve/Entity.h"
#include "common/Incident.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

namespace testsupport {

namespace {

using quelt::common::Incident;
using quelt::sqlite::Entity;

const char *const BOOK = "AddressBook.sqlitedb";
// The contacts' docids, first names and e-mail addresses, the values taken
// by their places in the records (a damaged declaration may name them
// otherwise). The e-mail column is one place later on iOS 15 than before.
const char *const CONTACTS = "SELECT rowid, * FROM ABPersonFullTextSearch_content";
const char *const PLACES = "SELECT cid FROM pragma_table_info('ABPersonFullTextSearch_content') "
                           "WHERE name = 'c0First' OR name LIKE 'c%Email' ORDER BY cid";
const char *const SAID_SEPARATOR = "; ";
const char *const PHONE_SEPARATOR = ", ";
// The seek runs one carving thread: the sweep runs seeks side by side.
const unsigned THREADS = 1;

std::string keyOf(const std::string &first, const std::string &email)
{
    return first + " <" + email + ">";
}

[[noreturn]] void fixtureFails(const std::string &what)
{
    oracleFixtureFails("ContactsFlipOracle", what);
}

const char *const CONTACTS_OF_INDEX = "SELECT First, Last, Phone, Email FROM ABPersonFullTextSearch";

// A contact by its names and e-mail address, shown with its phone column;
// the values of its record lie one after the other (the columns between
// them are NULL).
ShownRow contactRow(const std::string &first, const std::string &last, const std::string &phone,
                    const std::string &email, bool live)
{
    return {first + " " + last + " <" + email + ">", "phones " + phone, live, first + last + phone + email, ""};
}

std::vector<ShownRow> readContacts(sqlite3 *db)
{
    std::vector<ShownRow> rows;
    sqliteRead(db, CONTACTS_OF_INDEX, [&rows](sqlite3_stmt *row) {
        rows.push_back(
            contactRow(columnText(row, 0), columnText(row, 1), columnText(row, 2), columnText(row, 3), true));
    });
    return rows;
}

// The seeker's recovery of the book with its log (none: the file alone).
ReaderRun seekWithLog(const std::string &path, const std::string &walPath)
{
    quelt::sqlite::iab::IosAddressBookSeeker seeker(path, walPath);
    Incident incident;
    seeker.seek(THREADS, incident);
    ReaderRun run;
    run.succeeded = incident.succeeded();
    for (const Incident &told :
         {incident, seeker.getRefusalIncident(), seeker.getLogIncident(), seeker.getDepartureIncident()}) {
        if (!told.succeeded())
            run.said += (run.said.empty() ? "" : SAID_SEPARATOR) + told.toString(SAID_SEPARATOR);
    }
    for (const auto &row : seeker.getAbPFTSCs())
        run.shown.push_back(contactRow(row->getC0First(), row->getC1Last(), row->getC15Phone(), row->getC16Email(),
                                       row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL));
    return run;
}

} // namespace

LogReader contactsLogReader()
{
    return {seekWithLog, readContacts, nullptr, {}, "", nullptr};
}

void writeFlipSweepBook(const std::string &path, unsigned pageSize, unsigned reservedBytes)
{
    const unsigned CONTACTS = 150;
    const unsigned DELETED_EVERY = 10;
    const unsigned OLD_ROWS = 60;
    writeDroppedIndexBook(path, pageSize, CONTACTS, DELETED_EVERY, OLD_ROWS, reservedBytes, AB_COLUMNS_IOS15);
}

const char *const ContactsFlipOracle::CONTENT_TABLE = "ABPersonFullTextSearch_content";

struct ContactsFlipOracle::Run {
    bool succeeded = false;
    std::string said;
    std::vector<Row> rows;
};

struct ContactsFlipOracle::Damage {
    const Change &change;
    Run run;
    // SQLite's read of the damaged file's contacts.
    std::vector<std::string> read;
    // The live contacts whose cell holds a changed byte.
    std::set<std::string> changedContacts;
};

ContactsFlipOracle::ContactsFlipOracle(const std::string &path, const std::string &folder) : DamageOracle(path)
{
    const FileStructure structure(undamaged());
    std::vector<int> places;
    // Past the rowid the query reads first.
    sqliteRead(path, PLACES, [&](sqlite3_stmt *row) { places.push_back(static_cast<int>(columnInteger(row, 0)) + 1); });
    if (places.size() != 2)
        fixtureFails("the content table has no first-name or no e-mail column");
    firstColumn_ = places[0];
    emailColumn_ = places[1];
    const unsigned root = rootPageOf(path, CONTENT_TABLE);
    pages_ = structure.treePages(root);
    std::map<long long, FileStructure::Cell> cells;
    for (const FileStructure::Cell &cell : structure.leafCells(root))
        cells.emplace(cell.rowid, cell);
    sqliteRead(path, CONTACTS, [&](sqlite3_stmt *row) {
        const auto cell = cells.find(columnInteger(row, 0));
        Contact &contact = contacts_[keyOf(columnText(row, firstColumn_), columnText(row, emailColumn_))];
        if (cell == cells.end() || contact.live)
            fixtureFails("the contacts are not the content table's cells, each its own");
        contact.live = true;
        contact.cell = cell->second;
    });
    const Run run = recover(undamaged(), folder);
    if (!run.succeeded)
        fixtureFails("the seek fails on the undamaged file: " + run.said);
    for (const Row &row : run.rows) {
        Contact &contact = contacts_[row.key];
        if (contact.live != row.live)
            fixtureFails("the undamaged file's " + row.key + " is shown " + (row.live ? "live" : "deleted"));
        contact.phones = row.phones;
        if (!row.live)
            contact.record = recordPlaces(undamaged(), row.email);
    }
}

ContactsFlipOracle::Run ContactsFlipOracle::recover(const std::string &bytes, const std::string &folder) const
{
    const std::string path = folder + "/" + BOOK;
    writeFile(path, bytes);
    quelt::sqlite::iab::IosAddressBookSeeker seeker(path);
    Incident incident;
    seeker.seek(THREADS, incident);
    Run run;
    run.succeeded = incident.succeeded();
    run.said.clear();
    if (!run.succeeded)
        run.said = incident.toString(SAID_SEPARATOR);
    for (const quelt::common::Incident &told : {seeker.getRefusalIncident(), seeker.getDepartureIncident()}) {
        if (run.succeeded && !told.succeeded())
            run.said += (run.said.empty() ? "" : SAID_SEPARATOR) + told.toString(SAID_SEPARATOR);
    }
    for (const auto &found : seeker.getAbPFTSCs()) {
        std::string phones;
        for (const std::string &phone : found->getTidyTelnos())
            phones += (phones.empty() ? "" : PHONE_SEPARATOR) + phone;
        run.rows.push_back({found->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL,
                            keyOf(found->getC0First(), found->getC16Email()), found->getC16Email(), phones});
    }
    return run;
}

std::string ContactsFlipOracle::said(const std::string &damaged, const std::string &folder) const
{
    return recover(damaged, folder).said;
}

std::vector<std::string> ContactsFlipOracle::sqliteContacts(const std::string &path) const
{
    std::vector<std::string> contacts;
    sqliteRead(path, CONTACTS, [&](sqlite3_stmt *row) {
        contacts.push_back(keyOf(columnText(row, firstColumn_), columnText(row, emailColumn_)));
    });
    return contacts;
}

std::vector<Fault> ContactsFlipOracle::judge(const std::string &damaged, const Change &change,
                                             const std::string &folder) const
{
    Damage damage{change, recover(damaged, folder), sqliteContacts(folder + "/" + BOOK), {}};
    if (!damage.run.succeeded)
        return failureFaults(folder + "/" + BOOK, damage.run.said);
    for (const auto &contact : contacts_) {
        if (contact.second.live && change.changed(contact.second.cell))
            damage.changedContacts.insert(contact.first);
    }
    std::vector<Fault> faults;
    checkLiveShown(damage, faults);
    checkLiveContacts(damage, faults);
    checkDeletedContacts(damage, faults);
    checkNamed(damage, faults);
    return faults;
}

void ContactsFlipOracle::checkLiveShown(const Damage &damage, std::vector<Fault> &faults) const
{
    // A changed cell may read as a row of no contact: one such row is let
    // pass per changed cell.
    size_t excused = damage.changedContacts.size();
    std::set<std::string> seen;
    for (const Row &row : damage.run.rows) {
        if (!row.live)
            continue;
        const auto contact = contacts_.find(row.key);
        const bool own = contact != contacts_.end() && contact->second.live;
        if (own && seen.insert(row.key).second)
            continue;
        if ((!own || damage.changedContacts.count(row.key) == 1) && excused > 0) {
            --excused;
            continue;
        }
        faults.push_back({Fault::WRONG_LIVE, (contact == contacts_.end() ? "a row of no contact " + printable(row.key)
                                              : own ? "live contact " + row.key + " shown twice"
                                                    : "deleted contact " + row.key) +
                                                 " shown live"});
    }
}

void ContactsFlipOracle::checkLiveContacts(const Damage &damage, std::vector<Fault> &faults) const
{
    std::map<std::string, std::string> shownLive;
    for (const Row &row : damage.run.rows) {
        const auto contact = contacts_.find(row.key);
        if (contact == contacts_.end() || !contact->second.live)
            continue;
        if (row.live)
            shownLive.emplace(row.key, row.phones);
        else if (damage.changedContacts.count(row.key) == 0)
            faults.push_back({Fault::LIVE_AS_DELETED, "live contact " + row.key + " shown deleted"});
    }
    for (const auto &contact : contacts_) {
        if (!contact.second.live || damage.changedContacts.count(contact.first) == 1)
            continue;
        const std::string what =
            "live contact " + contact.first + " of page " + std::to_string(contact.second.cell.page);
        const auto shown = shownLive.find(contact.first);
        if (shown == shownLive.end())
            faults.push_back({Fault::LIVE_LOST, what + " is not shown live"});
        else if (shown->second != contact.second.phones)
            faults.push_back({Fault::LIVE_LOST, what + " is shown with the phones " + printable(shown->second) +
                                                    ", not " + printable(contact.second.phones)});
    }
}

void ContactsFlipOracle::checkDeletedContacts(const Damage &damage, std::vector<Fault> &faults) const
{
    std::set<std::string> recovered;
    for (const Row &row : damage.run.rows) {
        if (!row.live)
            recovered.insert(row.key);
    }
    for (const auto &contact : contacts_) {
        if (contact.second.live || recovered.count(contact.first) == 1)
            continue;
        const auto &record = contact.second.record;
        if (std::none_of(record.begin(), record.end(), [&](const std::pair<size_t, size_t> &place) {
                return damage.change.changed(place.first, place.second);
            }))
            faults.push_back({Fault::DELETED_LOST, "deleted contact " + contact.first + " is no longer recovered"});
    }
}

void ContactsFlipOracle::checkNamed(const Damage &damage, std::vector<Fault> &faults) const
{
    std::vector<std::string> shownLive;
    for (const Row &row : damage.run.rows) {
        if (row.live)
            shownLive.push_back(row.key);
    }
    const size_t leftOut = missing(damage.read, shownLive);
    const size_t added = missing(shownLive, damage.read);
    const auto freed =
        std::count_if(pages_.begin(), pages_.end(), [&](unsigned page) { return damage.change.listedFree(page); });
    if (leftOut + added + static_cast<size_t>(freed) > 0 && !namesTable(damage.run.said, CONTENT_TABLE))
        faults.push_back({Fault::UNNAMED, std::string("table ") + CONTENT_TABLE + " is not named: of SQLite's read " +
                                              std::to_string(leftOut) + " rows left out, " + std::to_string(added) +
                                              " added; " + std::to_string(freed) + " pages on the freelist"});
}

} // namespace testsupport
