#include "app_contact.h"

namespace commom {
namespace details {

app_contact::app_contact(std::string dir) : dir(std::move(dir)) {}

void app_contact::seek(std::string) {}

} // namespace details
} // namespace commom
