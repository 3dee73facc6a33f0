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
    std::string list;
    for (const std::string &column : columns)
        list += (list.empty() ? "" : ", ") + column;
    db_.exec("CREATE VIRTUAL TABLE ABPersonFullTextSearch USING fts4(" + list + ")");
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
}

void AddressBookFixture::remove(long long docid)
{
    db_.erase("ABPersonFullTextSearch", docid);
}

} // namespace testsupport
