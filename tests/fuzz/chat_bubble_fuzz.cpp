// libFuzzer target: one WeChat message as the result database hands it over.
// The first byte picks the message type, the second who sent it and whether
// it is a lost message, the rest up to a NUL is the sender's user name and
// after it the message text (XML for cards, voice, apps and calls). The
// bubble must never carry markup of the message's own into the page.
#include "app_wchat.h"
#include "chat_records.h"

#include <QString>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Text, picture, voice, card, video, app, call, other video, and one the
    // bubbles do not know.
    const int32_t types[] = {1, 3, 34, 42, 43, 49, 50, 62, 10000};
    const size_t HEAD = 2;
    if (size < HEAD)
        return 0;
    const std::string rest(reinterpret_cast<const char *>(data + HEAD), size - HEAD);
    const size_t split = rest.find('\0');
    wc_msg_detail msg;
    msg.type = types[data[0] % (sizeof types / sizeof types[0])];
    msg.des = data[1] & 1;
    msg.taggedUserName = split == std::string::npos ? std::string() : rest.substr(0, split);
    msg.message = split == std::string::npos ? rest : rest.substr(split + 1);

    QString page;
    QTextStream out(&page);
    if (data[1] & 2) {
        wc_lost_friend_msg lost;
        lost.type = msg.type;
        lost.des = msg.des;
        lost.taggedUserName = msg.taggedUserName;
        lost.message = msg.message;
        commom::details::app_wchat::lost_msg_detail_to_html(lost, out);
    } else {
        commom::details::app_wchat::msg_detail_to_html(msg, out, "media/<b>.jpg", 1, (data[1] & 4) != 0);
    }
    out.flush();
    if (page.contains("<script", Qt::CaseInsensitive) || page.contains("<b>"))
        std::abort();
    return 0;
}
