#ifndef LOOMFIX_BENCH_BENCH_MESSAGES_H
#define LOOMFIX_BENCH_BENCH_MESSAGES_H

// The SMS messages of the benchmarks of the message page and its export.
#include <string>

#include "app_message.h"

namespace benchsupport {

// Message number m of a conversation: a text of an ordinary length with marks
// that a page must escape, a time within one hour, every third one sent and
// every seventh one recovered.
inline commom::details::sms_detail benchMessage(int handle, int m)
{
    commom::details::sms_detail message;
    message.handle_id = handle;
    message.date = "2021-03-01 10:" + std::to_string(10 + m % 50) + ":00";
    message.content = "第" + std::to_string(m) + "条消息, a message of an ordinary length <with> & \"marks\"";
    message.is_from_me = m % 3 == 0;
    message.obtain_way = m % 7 == 0 ? 2 : 1;
    return message;
}

} // namespace benchsupport

#endif
