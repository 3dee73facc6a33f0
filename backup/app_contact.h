#ifndef LOOMFIX_BACKUP_APP_CONTACT_H
#define LOOMFIX_BACKUP_APP_CONTACT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app.h"

namespace quelt {
namespace sqlite {
namespace iab {
class AbPersonFullTextSearchContent;
}
} // namespace sqlite
} // namespace quelt

// One contact of the address book (UTF-8 texts).
struct address_detail {
    std::string first_name;
    std::string last_name;
    std::string organization;
    std::string job_title;
    std::string spare;
    std::vector<std::string> phones;
    int16_t status = 0; // 1 normal, 9 deleted, 3 unknown
    std::string email;
    std::string display_name;
};

namespace commom {
namespace details {

enum class name_order { last_first, first_last };

// A contact's name of last and first name in the given order, run together
// when either part is written in CJK characters (张三) and with one blank
// between Latin and other parts; a company's entry, which names no person,
// goes by its organization.
std::string contact_name(const address_detail &contact, name_order order);

// Reader of the address book, deleted contacts included.
class app_contact : public app {
public:
    using Row = quelt::sqlite::iab::AbPersonFullTextSearchContent;

    explicit app_contact(std::string dir);
    ~app_contact() override = default;
    void seek(std::string key) override;

    std::string dir;
    // Guarded by data_lock.
    std::vector<address_detail> contacts;

protected:
    // Appends the named rows, drops repeated contacts and puts the deleted
    // ones first.
    void add_rows(const std::vector<std::shared_ptr<Row>> &rows);
};

} // namespace details
} // namespace commom

#endif
