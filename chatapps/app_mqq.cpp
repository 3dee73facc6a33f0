#include "app_mqq.h"

namespace commom {
namespace details {

namespace {
// The pictures, then the accounts.
const int MQQ_STEPS = 2;
} // namespace

app_mqq::app_mqq(std::string dir) : dir(std::move(dir)) {}

void app_mqq::seek(std::string) {}

int app_mqq::step_count()
{
    return MQQ_STEPS;
}

std::map<std::string, mqq_account_detail> app_mqq::list_mqq_accounts()
{
    return {};
}

std::string app_mqq::get_mqq_db_path(std::string)
{
    return "";
}

std::shared_ptr<mqq_account> app_mqq::get_mqq_account_ptr(std::string)
{
    return nullptr;
}

bool app_mqq::mqq_get_friend_record_html(std::string, long long, std::string, bool)
{
    return false;
}

bool app_mqq::mqq_get_group_record_html(std::string, long long, std::string, bool)
{
    return false;
}

} // namespace details
} // namespace commom
