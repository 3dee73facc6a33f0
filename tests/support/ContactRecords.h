#ifndef LOOMFIX_TESTS_CONTACTRECORDS_H
#define LOOMFIX_TESTS_CONTACTRECORDS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app_contact.h"

namespace testsupport {

// One contact as the contacts reader hands it to the result store.
inline address_detail contactRecord(const std::string &last, const std::string &first, const std::string &display,
                                    std::vector<std::string> phones, int16_t status, const std::string &email = "")
{
    address_detail made;
    made.last_name = last;
    made.first_name = first;
    made.display_name = display;
    made.phones = std::move(phones);
    made.status = status;
    made.email = email;
    return made;
}

} // namespace testsupport

#endif
