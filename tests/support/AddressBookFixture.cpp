#include "AddressBookFixture.h"

#include "StringFacility.h"

namespace testsupport {

namespace {

std::string quoted(std::string text)
{
    quelt::common::StringFacility::findAndReplace(text, "'", "''");
    return "'" + text + "'";
}

} // namespace

AddressBookFixture::AddressBookFixture(const std::string &path, unsigned pageSize) : db_(path, pageSize)
{
    db_.exec("CREATE VIRTUAL TABLE ABPersonFullTextSearch USING fts4(First, Last, Middle, FirstPhonetic, "
             "MiddlePhonetic, LastPhonetic, Organization, Department, Note, Birthday, JobTitle, Nickname, "
             "Prefix, Suffix, DisplayName, Phone, Email, Address, SocialProfile, URL, RelatedNames, IM, Date, "
             "SupplementalCompositeNameTerms)");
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
