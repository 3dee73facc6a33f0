#include "wchat_account.h"

namespace commom {
namespace details {

std::string wchat_account::get_target_db_path() const
{
    return "";
}

void wchat_account::list_friends(std::vector<WchatDataItem> &items)
{
    items.clear();
}

void wchat_account::list_chatrooms(std::vector<WchatDataItem> &items)
{
    items.clear();
}

void wchat_account::list_ghs(std::vector<WchatDataItem> &items)
{
    items.clear();
}

void wchat_account::list_unknowns(std::vector<WchatDataItem> &items)
{
    items.clear();
}

void wchat_account::get_all_headimg(std::string) {}

} // namespace details
} // namespace commom
