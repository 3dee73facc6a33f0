#include "mqq_account.h"

namespace commom {
namespace details {

void mqq_account::list_all_friends(std::map<long long, mqq_detail> &items)
{
    items.clear();
}

void mqq_account::list_all_groups(std::map<long long, mqq_detail> &items)
{
    items.clear();
}

void mqq_account::list_all_discussgrps(std::map<long long, mqq_detail> &items)
{
    items.clear();
}

void mqq_account::get_all_headimg(std::string) {}

} // namespace details
} // namespace commom
