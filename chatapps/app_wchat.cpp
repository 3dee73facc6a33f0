#include "app_wchat.h"

namespace commom {
namespace details {

app_wchat::app_wchat(std::string dir) : backup_dir(std::move(dir)) {}

void app_wchat::seek(std::string) {}

int app_wchat::step_count()
{
    return int(accounts.size()) + 2;
}

std::map<std::string, wchat_account_info> app_wchat::list_wchat_accounts()
{
    return {};
}

std::string app_wchat::get_wchat_db_path(std::string)
{
    return "";
}

std::shared_ptr<wchat_account> app_wchat::get_wchat_account_ptr(std::string)
{
    return nullptr;
}

bool app_wchat::get_wchat_friend_msg_html(std::string, int, std::string, bool, std::string, std::string, bool)
{
    return false;
}

bool app_wchat::wchat_get_lost_record_html(std::string, int, std::string, bool)
{
    return false;
}

} // namespace details
} // namespace commom
