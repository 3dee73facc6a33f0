#include "app_calendar.h"

namespace commom {
namespace details {

app_calendar::app_calendar(std::string dir) : dir(std::move(dir)) {}

void app_calendar::seek(std::string) {}

int app_calendar::step_count()
{
    return 2;
}

} // namespace details
} // namespace commom
