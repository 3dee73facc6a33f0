#include "data_filter.h"

#include "Incident.h"

using quelt::common::Incident;

int64_t data_filter::get_wchat_friend_records(std::string, int, std::vector<wc_msg_detail> &, bool)
{
    return Incident::FAIL_GENERAL;
}
