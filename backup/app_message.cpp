#include "app_message.h"

#include <QFile>
#include <QTextStream>

namespace commom {
namespace details {

namespace {

const char *const PAGE_HEAD =
    "<!DOCTYPE html>            <html lang=\"en\">            <head>            <meta charset=\"utf-8\">"
    "            <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
    "            <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "            <title></title>            <link href=\"css/bootstrap.css\" rel=\"stylesheet\">"
    "            <link href=\"css/stylesms.css\" rel=\"stylesheet\">"
    "            <script src=\"js/jquery-1.11.3.min.js\"></script>            </head>"
    "            <body style=\"background: #f6f6f6;\">            <div class=\"container\">";
const char *const PAGE_FOOT = "</div></body></html>";
const int OBTAIN_WAY_LIVE = 1;
const int OBTAIN_WAY_CARVED = 2;

// Message texts come from the backup: they must never become markup.
QString html_text(const std::string &utf8)
{
    return QString::fromStdString(utf8).toHtmlEscaped().replace('\'', QLatin1String("&#39;"));
}

void write_message(QTextStream &page, const sms_detail &message)
{
    page << (message.is_from_me ? "<ul class=\"msg-mine\">" : "<ul class=\"msg-sender\">") << "<li>"
         << "<p class=\"time\">" << html_text(message.date) << "</p>"
         << (message.obtain_way == OBTAIN_WAY_CARVED ? "<p class=\"cxt delete\">" : "<p class=\"cxt\">")
         << html_text(message.content) << "</p>"
         << "</li><div class=\"clear\"></div> </ul>";
}

} // namespace

app_message::app_message(std::string dir) : dir(std::move(dir)) {}

void app_message::seek(std::string) {}

bool app_message::message_get_record_html(int handle, std::string path, bool carvedOnly)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    static const std::vector<sms_detail> NO_MESSAGES;
    const auto group = message_groups.find(handle);
    const std::vector<sms_detail> &messages = group == message_groups.end() ? NO_MESSAGES : group->second;

    QTextStream page(&file);
    page.setCodec("utf8");
    page << PAGE_HEAD;
    for (const sms_detail &message : messages) {
        if (!(carvedOnly && message.obtain_way == OBTAIN_WAY_LIVE))
            write_message(page, message);
    }
    page << PAGE_FOOT;
    page.flush();
    // A full disk or a failing device must not pass for a written page.
    const bool written = page.status() == QTextStream::Ok && file.flush();
    file.close();
    return written;
}

} // namespace details
} // namespace commom
