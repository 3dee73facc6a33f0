#include "AddressBookFixture.h"

#include "common/StringFacility.h"

#include <algorithm>

namespace testsupport {

namespace {

std::string quoted(std::string text)
{
    quelt::common::StringFacility::findAndReplace(text, "'", "''");
    return "'" + text + "'";
}

// The persons' tables as iOS 15 and 16 declare them (the columns that
// matter here), and the properties of their values.
const char *const PERSON_TABLES[] = {
    "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT, "
    "FirstPhonetic TEXT, MiddlePhonetic TEXT, LastPhonetic TEXT, Organization TEXT, Department TEXT, Note TEXT, "
    "Kind INTEGER, Birthday TEXT, JobTitle TEXT, Nickname TEXT, Prefix TEXT, Suffix TEXT, FirstSort TEXT, "
    "LastSort TEXT, CreationDate INTEGER, ModificationDate INTEGER, CompositeNameFallback TEXT, "
    "ExternalIdentifier TEXT, StoreID INTEGER, DisplayName TEXT, guid TEXT, OrganizationPhonetic TEXT)",
    "CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER, identifier INTEGER, "
    "label INTEGER, value TEXT, guid TEXT)",
    "CREATE INDEX ABMultiValueRecordIDIndex ON ABMultiValue(record_id)",
    "CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value))",
    "CREATE TABLE ABRecent (date INTEGER, name TEXT, property INTEGER, value TEXT)",
    "CREATE TABLE ABPhoneLastFour (multivalue_id INTEGER PRIMARY KEY, value TEXT)",
};
const char *const PERSON_COLUMNS[] = {"First", "Last", "Middle", "Organization", "Nickname", "DisplayName"};
const long long PHONE_PROPERTY = 3;
const long long EMAIL_PROPERTY = 4;
const long long CREATED = 600000000;
const size_t LAST_FOUR = 4;

std::string firstWord(const std::string &text)
{
    return text.substr(0, text.find(' '));
}

std::vector<std::string> withOrganizationPhonetic(std::vector<std::string> columns)
{
    columns.insert(std::find(columns.begin(), columns.end(), "Organization") + 1, "OrganizationPhonetic");
    return columns;
}

} // namespace

const std::vector<std::string> AB_COLUMNS_IOS7 = {
    "First", "Last",     "Middle", "FirstPhonetic", "MiddlePhonetic", "LastPhonetic", "Organization", "Department",
    "Note",  "Birthday", "JobTitle", "Nickname",    "Prefix",         "Suffix",       "DisplayName",  "Phone",
    "Email", "Address",  "SocialProfile", "URL",    "RelatedNames",   "IM",           "Date"};
const std::vector<std::string> AB_COLUMNS_IOS14 = [] {
    std::vector<std::string> columns = AB_COLUMNS_IOS7;
    columns.push_back("SupplementalCompositeNameTerms");
    return columns;
}();
const std::vector<std::string> AB_COLUMNS_IOS15 = withOrganizationPhonetic(AB_COLUMNS_IOS14);

AddressBookFixture::AddressBookFixture(const std::string &path, unsigned pageSize,
                                       const std::vector<std::string> &columns, unsigned reservedBytes)
    : db_(path, pageSize, reservedBytes)
{
    create(columns);
}

AddressBookFixture::AddressBookFixture(sqlite3 *borrowed, const std::vector<std::string> &columns, AbTables tables)
    : db_(borrowed), tables_(tables)
{
    create(columns);
}

AddressBookFixture::AddressBookFixture(sqlite3 *borrowed, AbTables tables) : db_(borrowed), tables_(tables) {}

void AddressBookFixture::create(const std::vector<std::string> &columns)
{
    if (tables_ == AbTables::WITH_PERSONS) {
        for (const char *table : PERSON_TABLES)
            db_.exec(table);
        db_.exec("INSERT INTO ABMultiValueLabel VALUES ('_$!<Mobile>!$_'), ('_$!<Home>!$_')");
    }
    std::string list;
    for (const std::string &column : columns)
        list += (list.empty() ? "" : ", ") + column;
    db_.exec("CREATE VIRTUAL TABLE ABPersonFullTextSearch USING fts4(" + list + ")");
}

void AddressBookFixture::addPerson(long long rowid, const std::map<std::string, std::string> &columns)
{
    std::string names = "ROWID, CreationDate, ModificationDate, guid";
    const std::string id = std::to_string(rowid);
    std::string values = id + ", " + std::to_string(CREATED + rowid) + ", " + std::to_string(CREATED + rowid) +
                         ", 'PERSON-" + id + "'";
    for (const char *column : PERSON_COLUMNS) {
        const auto value = columns.find(column);
        if (value != columns.end()) {
            names += std::string(", ") + column;
            values += ", " + quoted(value->second);
        }
    }
    db_.exec("INSERT INTO ABPerson (" + names + ") VALUES (" + values + ")");
    for (const auto &property : {std::make_pair("Phone", PHONE_PROPERTY), std::make_pair("Email", EMAIL_PROPERTY)}) {
        const auto value = columns.find(property.first);
        if (value == columns.end())
            continue;
        const std::string first = firstWord(value->second);
        db_.exec("INSERT INTO ABMultiValue (record_id, property, identifier, label, value, guid) VALUES (" + id +
                 ", " + std::to_string(property.second) + ", 0, 1, " + quoted(first) + ", 'VALUE-" + id + "-" +
                 property.first + "')");
        if (property.second == PHONE_PROPERTY && first.size() >= LAST_FOUR)
            db_.exec("INSERT INTO ABPhoneLastFour VALUES (last_insert_rowid(), " +
                     quoted(first.substr(first.size() - LAST_FOUR)) + ")");
    }
}

void AddressBookFixture::add(long long docid, const std::map<std::string, std::string> &columns)
{
    std::string names = "docid";
    std::string values = std::to_string(docid);
    for (const auto &column : columns) {
        names += "," + column.first;
        values += "," + quoted(column.second);
    }
    db_.exec("INSERT INTO ABPersonFullTextSearch(" + names + ") VALUES(" + values + ")");
    if (tables_ == AbTables::WITH_PERSONS)
        addPerson(docid, columns);
}

void AddressBookFixture::remove(long long docid)
{
    db_.erase("ABPersonFullTextSearch", docid);
    if (tables_ == AbTables::WITH_PERSONS) {
        const std::string id = std::to_string(docid);
        db_.exec("DELETE FROM ABPhoneLastFour WHERE multivalue_id IN (SELECT UID FROM ABMultiValue WHERE record_id = " +
                 id + ")");
        db_.exec("DELETE FROM ABMultiValue WHERE record_id = " + id);
        db_.erase("ABPerson", docid);
    }
}

} // namespace testsupport
