#include "app_ithmbs.h"

namespace commom {
namespace details {

app_ithmbs::app_ithmbs(std::string dir) : dir(std::move(dir)) {}

void app_ithmbs::seek(std::string) {}

} // namespace details
} // namespace commom
