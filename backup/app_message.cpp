#include "app_message.h"

namespace commom {
namespace details {

app_message::app_message(std::string dir) : dir(std::move(dir)) {}

void app_message::seek(std::string) {}

bool app_message::message_get_record_html(int, std::string, bool)
{
    return false;
}

} // namespace details
} // namespace commom
