#include "data_filter.h"

#include "Incident.h"

using quelt::common::Incident;

int64_t data_filter::get_wchat_friend_records(std::string, int, std::vector<wc_msg_detail> &, bool)
{
    return Incident::FAIL_GENERAL;
}

int64_t data_filter::get_mqq_friend_records(std::string, long long, long long, std::vector<mqq_msg_detail> &)
{
    return Incident::FAIL_GENERAL;
}

int64_t data_filter::get_mqq_group_records(std::string, long long, long long, std::vector<mqq_msg_detail> &)
{
    return Incident::FAIL_GENERAL;
}
