// Contacts whose record spills onto overflow pages (a note of a few KB):
// the columns after the note are read along the chain, for a live contact
// whole, for a deleted one as far as its chain survives.
#include "AddressBookFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "addressbook/IosAddressBookSeeker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::iab::IosAddressBookSeeker;

namespace {

const unsigned PAGE_SIZE = 1024;
const size_t NOTE_BYTES = 3000;

std::map<std::string, std::string> longNoted(const std::string &first, const std::string &number)
{
    return {{"First", first},
            {"Last", "Zhang"},
            {"Note", testsupport::patternText(NOTE_BYTES, static_cast<unsigned>(number.back()))},
            {"Phone", number + " +86 " + number + " 86" + number + " +86" + number},
            {"Email", first + "@example.com"}};
}

// By docid, each row found: "N" (normal) or "D" (deleted), the first name,
// the phones kept, the e-mail address.
std::map<long long, std::string> foundIn(const std::string &path)
{
    IosAddressBookSeeker seeker(path);
    Incident incident;
    seeker.seek(2, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    std::map<long long, std::string> found;
    for (const auto &row : seeker.getAbPFTSCs()) {
        std::string shown = row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL ? "N" : "D";
        shown += " " + row->getC0First() + " [";
        for (const std::string &phone : row->getTidyTelnos())
            shown += phone + ";";
        found[row->getDocid()] += shown + "] " + row->getC16Email() + " ";
    }
    return found;
}

} // namespace

// The content rows of the deleted contacts are deleted alone, so that no
// write of the full-text index takes the pages they free: the chain of the
// first one freed lost its first page to the freelist, which made it its
// trunk; the next one's pages are leaves of that trunk, whole.
TEST(AddressBookOverflow, TheColumnsAfterANoteOnOverflowPagesAreReadAsFarAsTheChainSurvives)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    {
        testsupport::AddressBookFixture book(path, PAGE_SIZE);
        book.add(1, longNoted("live", "13800138001"));
        book.add(2, longNoted("kept", "13800138002"));
        book.add(3, longNoted("cut", "13800138003"));
        book.exec("DELETE FROM ABPersonFullTextSearch_content WHERE docid=3");
        book.exec("DELETE FROM ABPersonFullTextSearch_content WHERE docid=2");
    }
    // A deleted row without its phones and address is no contact; the
    // docid of a deleted one lay under its freeblock's header.
    const std::map<long long, std::string> expected = {
        {0, "D kept [13800138002;8613800138002;] kept@example.com "},
        {1, "N live [13800138001;8613800138001;] live@example.com "},
    };
    EXPECT_EQ(foundIn(path), expected);
}
