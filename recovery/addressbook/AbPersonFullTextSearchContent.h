#ifndef QUELT_SQLITE_IAB_ABPERSONFULLTEXTSEARCHCONTENT_H
#define QUELT_SQLITE_IAB_ABPERSONFULLTEXTSEARCHCONTENT_H

#include "carve/Entity.h"
#include "carve/Record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace schema {
class Table;
}
namespace iab {

// The text items of a contact that a carved row keeps, in declaration order.
enum AbTextItem {
    AB_FIRST, AB_LAST, AB_MIDDLE, AB_ORGANIZATION, AB_DEPARTMENT, AB_NOTE, AB_BIRTHDAY, AB_JOB_TITLE,
    AB_NICKNAME, AB_PREFIX, AB_SUFFIX, AB_DISPLAY_NAME, AB_PHONE, AB_EMAIL, AB_ADDRESS, AB_URL,
    AB_TEXT_ITEMS
};

// The items that name someone; a row with none of them names no one.
constexpr AbTextItem AB_NAME_ITEMS[] = {AB_FIRST, AB_LAST, AB_NICKNAME, AB_DISPLAY_NAME, AB_ORGANIZATION};

// Which column of a content table holds each text item. The full-text module
// names its columns "c<n><Name>"; other iOS versions insert or drop columns,
// which renumbers every later one, so an item is the column whose name without
// the "c<n>" is the item's name.
class AbContentColumns {
public:
    // The columns of the fixed declaration: c0First .. c19URL.
    AbContentColumns();
    explicit AbContentColumns(const schema::Table &table);

    // The column that holds the item; empty when the table has none.
    const std::string &of(AbTextItem item) const { return names_[item]; }
    // Its place among the table's columns (docid first); NO_PLACE when the
    // table has none.
    unsigned placeOf(AbTextItem item) const { return places_[item]; }
    static constexpr unsigned NO_PLACE = ~0u;

private:
    std::array<std::string, AB_TEXT_ITEMS> names_;
    std::array<unsigned, AB_TEXT_ITEMS> places_;
};

// One carved row of the address book's full-text content table: the columns
// that describe a contact, the phone numbers made from its phone column and
// where in the file the row was found.
class AbPersonFullTextSearchContent : public Entity {
public:
    static constexpr unsigned long long DOCID = 0x1;
    static constexpr unsigned long long C0_FIRST = 0x2;
    static constexpr unsigned long long C1_LAST = 0x4;
    static constexpr unsigned long long C2_MIDDLE = 0x8;
    static constexpr unsigned long long C6_ORGANIZATION = 0x10;
    static constexpr unsigned long long C7_DEPARTMENT = 0x20;
    static constexpr unsigned long long C8_NOTE = 0x40;
    static constexpr unsigned long long C9_BIRTHDAY = 0x80;
    static constexpr unsigned long long C10_JOB_TITLE = 0x100;
    static constexpr unsigned long long C11_NICKNAME = 0x200;
    static constexpr unsigned long long C12_PREFIX = 0x400;
    static constexpr unsigned long long C13_SUFFIX = 0x800;
    static constexpr unsigned long long C14_DISPLAY_NAME = 0x1000;
    static constexpr unsigned long long C15_PHONE = 0x2000;
    static constexpr unsigned long long C16_EMAIL = 0x4000;
    static constexpr unsigned long long C17_ADDRESS = 0x8000;
    static constexpr unsigned long long C19_URL = 0x10000;
    static constexpr unsigned long long RECORD_PAGE_OFFSET = 0x20000;
    static constexpr unsigned long long TIDY_TELNOS = 0x40000;
    static constexpr unsigned long long PAGE_NUMBER = 0x100000;

    explicit AbPersonFullTextSearchContent(unsigned short obtainWay) : Entity(obtainWay) {}

    void setDocid(int64_t docid);
    void setC0First(const std::string &value) { setText(AB_FIRST, value); }
    void setC1Last(const std::string &value) { setText(AB_LAST, value); }
    void setC2Middle(const std::string &value) { setText(AB_MIDDLE, value); }
    void setC6Organization(const std::string &value) { setText(AB_ORGANIZATION, value); }
    void setC7Department(const std::string &value) { setText(AB_DEPARTMENT, value); }
    void setC8Note(const std::string &value) { setText(AB_NOTE, value); }
    void setC9Birthday(const std::string &value) { setText(AB_BIRTHDAY, value); }
    void setC10JobTitle(const std::string &value) { setText(AB_JOB_TITLE, value); }
    void setC11Nickname(const std::string &value) { setText(AB_NICKNAME, value); }
    void setC12Prefix(const std::string &value) { setText(AB_PREFIX, value); }
    void setC13Suffix(const std::string &value) { setText(AB_SUFFIX, value); }
    void setC14DisplayName(const std::string &value) { setText(AB_DISPLAY_NAME, value); }
    void setC15Phone(const std::string &value) { setText(AB_PHONE, value); }
    void setC16Email(const std::string &value) { setText(AB_EMAIL, value); }
    void setC17Address(const std::string &value) { setText(AB_ADDRESS, value); }
    void setC19URL(const std::string &value) { setText(AB_URL, value); }
    void setRecordPageOffset(uint32_t offset);
    void setTidyTelnos(const std::vector<std::string> &telnos);
    void setPageNumber(uint32_t pageNumber);

    int64_t getDocid() const { return docid_; }
    const std::string &getText(AbTextItem item) const { return texts_[item]; }
    std::string getC0First() const { return texts_[AB_FIRST]; }
    std::string getC1Last() const { return texts_[AB_LAST]; }
    std::string getC2Middle() const { return texts_[AB_MIDDLE]; }
    std::string getC6Organization() const { return texts_[AB_ORGANIZATION]; }
    std::string getC7Department() const { return texts_[AB_DEPARTMENT]; }
    std::string getC8Note() const { return texts_[AB_NOTE]; }
    std::string getC9Birthday() const { return texts_[AB_BIRTHDAY]; }
    std::string getC10JobTitle() const { return texts_[AB_JOB_TITLE]; }
    std::string getC11Nickname() const { return texts_[AB_NICKNAME]; }
    std::string getC12Prefix() const { return texts_[AB_PREFIX]; }
    std::string getC13Suffix() const { return texts_[AB_SUFFIX]; }
    std::string getC14DisplayName() const { return texts_[AB_DISPLAY_NAME]; }
    std::string getC15Phone() const { return texts_[AB_PHONE]; }
    std::string getC16Email() const { return texts_[AB_EMAIL]; }
    std::string getC17Address() const { return texts_[AB_ADDRESS]; }
    std::string getC19URL() const { return texts_[AB_URL]; }
    uint32_t getRecordPageOffset() const { return recordPageOffset_; }
    uint32_t getPageNumber() const { return pageNumber_; }
    std::vector<std::string> getTidyTelnos() const { return tidyTelnos_; }

    // A carved row of the record: page, place and row id from its head, the
    // kept text columns washed; its deleted status is still unknown. The
    // columns say where the record's table keeps each item.
    static std::shared_ptr<AbPersonFullTextSearchContent> translate(const Record &record,
                                                                    const AbContentColumns &columns = {});

private:
    // Text item n owns mask bit 0x2 << n.
    static unsigned long long textMask(unsigned item) { return 0x2ULL << item; }
    void setText(AbTextItem item, const std::string &value);

    int64_t docid_ = 0;
    std::string texts_[AB_TEXT_ITEMS];
    std::vector<std::string> tidyTelnos_;
    uint32_t recordPageOffset_ = 0;
    uint32_t pageNumber_ = 0;

    friend std::ostream &operator<<(std::ostream &out, const AbPersonFullTextSearchContent &row);
};

// Debug print: one line per item that holds a value.
std::ostream &operator<<(std::ostream &out, const AbPersonFullTextSearchContent &row);

} // namespace iab
} // namespace sqlite
} // namespace quelt

#endif
