#include "app_contact.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <QString>
#include <QVector>

#include "addressbook/AbPersonFullTextSearchContent.h"
#include "common/Incident.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "carve/SeekProgressIndicator.h"
#include "despatch.h"
#include "reader_database.h"

namespace commom {
namespace details {

namespace {

// "exsit" is the text the user interface and its logs know; it stays.
const char *const NO_ADDRESS_BOOK = "AddressBook.sqlitedb not exsit";
const int16_t STATUS_UNKNOWN = 3;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII bytes never occur inside a multi-byte UTF-8 character, so removing
// them byte by byte keeps the other characters whole.
std::string without_digits(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), is_digit), text.end());
    return text;
}

std::string digits_only(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return !is_digit(c); }), text.end());
    return text;
}

address_detail detail_of(const app_contact::Row &row)
{
    address_detail contact;
    contact.first_name = without_digits(row.getC0First());
    contact.last_name = without_digits(row.getC1Last());
    contact.organization = row.getC6Organization();
    contact.job_title = row.getC10JobTitle();
    for (const std::string &number : row.getTidyTelnos())
        contact.phones.push_back(digits_only(number));
    const auto status = row.getDeletedStatus();
    contact.status = status == quelt::sqlite::Entity::DELETED_STATUS_UNKNOWN ? STATUS_UNKNOWN
                                                                              : static_cast<int16_t>(status);
    contact.email = row.getC16Email();
    contact.display_name = without_digits(row.getC14DisplayName());
    return contact;
}

bool has_name(const address_detail &contact)
{
    return !contact.first_name.empty() || !contact.last_name.empty() || !contact.display_name.empty() ||
           !contact.organization.empty();
}

// A repeat of the same person: equal names and equal phone lists. Distinct
// people (or companies) without numbers, or sharing one, stay apart.
bool same_contact(const address_detail &a, const address_detail &b)
{
    return a.first_name == b.first_name && a.last_name == b.last_name && a.display_name == b.display_name &&
           a.organization == b.organization && a.phones == b.phones;
}

// Han ideographs with their extensions and compatibility forms, kana and
// Hangul: scripts whose names are written without a blank.
bool is_cjk(uint code)
{
    static const struct {
        uint first;
        uint last;
    } RANGES[] = {
        {0x1100, 0x11FF},   {0x2E80, 0x2FDF},   {0x3000, 0x303F}, {0x3040, 0x30FF}, {0x3130, 0x318F},
        {0x31F0, 0x31FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},
        {0x20000, 0x3134F},
    };
    return std::any_of(std::begin(RANGES), std::end(RANGES),
                       [code](const auto &range) { return code >= range.first && code <= range.last; });
}

bool has_cjk(const std::string &utf8)
{
    const QVector<uint> codes = QString::fromStdString(utf8).toUcs4();
    return std::any_of(codes.begin(), codes.end(), is_cjk);
}

} // namespace

std::string contact_name(const address_detail &contact, name_order order)
{
    const bool lastFirst = order == name_order::last_first;
    const std::string &before = lastFirst ? contact.last_name : contact.first_name;
    const std::string &after = lastFirst ? contact.first_name : contact.last_name;
    if (before.empty() && after.empty())
        return contact.organization;
    if (before.empty() || after.empty() || has_cjk(before) || has_cjk(after))
        return before + after;
    return before + " " + after;
}

app_contact::app_contact(std::string dir) : dir(std::move(dir)) {}

void app_contact::seek(std::string)
{
    report_started(OP_CONTACT, 0);
    const stored_database book = first_database(dir);
    if (book.path.empty()) {
        report(OP_CONTACT, TYPE_ERROR, NO_ADDRESS_BOOK);
        return;
    }

    quelt::sqlite::iab::IosAddressBookSeeker seeker(book.path, book.wal_path);
    quelt::common::Incident incident;
    quelt::sqlite::SeekProgressIndicator indicator;
    seeker.registerSeekAbPFTSCProgressIndicator(&indicator);
    carve_with_progress(OP_CONTACT, indicator,
                        [&] { seeker.seek(carve_threads(std::thread::hardware_concurrency()), incident); });
    if (!incident.succeeded()) {
        report(OP_CONTACT, TYPE_ERROR, incident.toString(INCIDENT_SEPARATOR));
        return;
    }
    // The contacts were carved from a file that SQLite refuses, or beside a
    // log it does not read whole: the user learns why other programs may
    // not open it, or show fewer contacts.
    for (const quelt::common::Incident &told :
         {seeker.getRefusalIncident(), seeker.getDepartureIncident(), seeker.getLogIncident()}) {
        if (!told.succeeded())
            report(OP_CONTACT, TYPE_MESSAGE, told.toString(INCIDENT_SEPARATOR));
    }
    add_rows(seeker.getAbPFTSCs());
    report_finished(OP_CONTACT, 0);
}

void app_contact::add_rows(const std::vector<std::shared_ptr<Row>> &rows)
{
    for (const auto &row : rows) {
        address_detail contact = detail_of(*row);
        if (has_name(contact)) {
            const std::lock_guard<std::mutex> guard(data_lock);
            contacts.push_back(std::move(contact));
        }
    }
    const std::lock_guard<std::mutex> guard(data_lock);
    contacts.erase(std::unique(contacts.begin(), contacts.end(), same_contact), contacts.end());
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const address_detail &a, const address_detail &b) { return a.status > b.status; });
}

} // namespace details
} // namespace commom
