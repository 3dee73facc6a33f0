#ifndef QUELT_SQLITE_IAB_ABPERSONFULLTEXTSEARCHCONTENT_H
#define QUELT_SQLITE_IAB_ABPERSONFULLTEXTSEARCHCONTENT_H

#include "Entity.h"
#include "Record.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace iab {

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
    void setC0First(const std::string &value) { setText(C0First, value); }
    void setC1Last(const std::string &value) { setText(C1Last, value); }
    void setC2Middle(const std::string &value) { setText(C2Middle, value); }
    void setC6Organization(const std::string &value) { setText(C6Organization, value); }
    void setC7Department(const std::string &value) { setText(C7Department, value); }
    void setC8Note(const std::string &value) { setText(C8Note, value); }
    void setC9Birthday(const std::string &value) { setText(C9Birthday, value); }
    void setC10JobTitle(const std::string &value) { setText(C10JobTitle, value); }
    void setC11Nickname(const std::string &value) { setText(C11Nickname, value); }
    void setC12Prefix(const std::string &value) { setText(C12Prefix, value); }
    void setC13Suffix(const std::string &value) { setText(C13Suffix, value); }
    void setC14DisplayName(const std::string &value) { setText(C14DisplayName, value); }
    void setC15Phone(const std::string &value) { setText(C15Phone, value); }
    void setC16Email(const std::string &value) { setText(C16Email, value); }
    void setC17Address(const std::string &value) { setText(C17Address, value); }
    void setC19URL(const std::string &value) { setText(C19URL, value); }
    void setRecordPageOffset(uint32_t offset);
    void setTidyTelnos(const std::vector<std::string> &telnos);
    void setPageNumber(uint32_t pageNumber);

    int64_t getDocid() const { return docid_; }
    std::string getC0First() const { return texts_[C0First]; }
    std::string getC1Last() const { return texts_[C1Last]; }
    std::string getC2Middle() const { return texts_[C2Middle]; }
    std::string getC6Organization() const { return texts_[C6Organization]; }
    std::string getC7Department() const { return texts_[C7Department]; }
    std::string getC8Note() const { return texts_[C8Note]; }
    std::string getC9Birthday() const { return texts_[C9Birthday]; }
    std::string getC10JobTitle() const { return texts_[C10JobTitle]; }
    std::string getC11Nickname() const { return texts_[C11Nickname]; }
    std::string getC12Prefix() const { return texts_[C12Prefix]; }
    std::string getC13Suffix() const { return texts_[C13Suffix]; }
    std::string getC14DisplayName() const { return texts_[C14DisplayName]; }
    std::string getC15Phone() const { return texts_[C15Phone]; }
    std::string getC16Email() const { return texts_[C16Email]; }
    std::string getC17Address() const { return texts_[C17Address]; }
    std::string getC19URL() const { return texts_[C19URL]; }
    uint32_t getRecordPageOffset() const { return recordPageOffset_; }
    uint32_t getPageNumber() const { return pageNumber_; }
    std::vector<std::string> getTidyTelnos() const { return tidyTelnos_; }

    // A carved row of the record: page, place and row id from its head, the
    // kept text columns washed; its deleted status is still unknown.
    static std::shared_ptr<AbPersonFullTextSearchContent> translate(const Record &record);

private:
    // The text columns in declaration order; column n owns mask bit 0x2 << n.
    enum TextColumn {
        C0First, C1Last, C2Middle, C6Organization, C7Department, C8Note, C9Birthday, C10JobTitle,
        C11Nickname, C12Prefix, C13Suffix, C14DisplayName, C15Phone, C16Email, C17Address, C19URL,
        TEXT_COLUMNS
    };

    static unsigned long long textMask(unsigned column) { return 0x2ULL << column; }
    void setText(TextColumn column, const std::string &value);

    int64_t docid_ = 0;
    std::string texts_[TEXT_COLUMNS];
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
