#ifndef LOOMFIX_BACKUP_APP_CONTACT_H
#define LOOMFIX_BACKUP_APP_CONTACT_H

#include <cstdint>
#include <string>
#include <vector>

#include "app.h"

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

// Reader of the address book, deleted contacts included.
class app_contact : public app {
public:
    explicit app_contact(std::string dir);
    ~app_contact() override = default;
    void seek(std::string key) override;

    std::string dir;
    std::vector<address_detail> contacts;
};

} // namespace details
} // namespace commom

#endif
