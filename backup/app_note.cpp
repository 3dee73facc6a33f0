#include "app_note.h"

namespace commom {
namespace details {

app_note::app_note(std::string dir) : dir(std::move(dir)) {}

void app_note::seek(std::string) {}

int app_note::step_count()
{
    return 2;
}

} // namespace details
} // namespace commom
