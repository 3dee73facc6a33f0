#include "app_safari.h"

namespace commom {
namespace details {

app_safari::app_safari(std::string dir) : dir(std::move(dir)) {}

void app_safari::seek(std::string) {}

} // namespace details
} // namespace commom
