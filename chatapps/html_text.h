#ifndef LOOMFIX_CHATAPPS_HTML_TEXT_H
#define LOOMFIX_CHATAPPS_HTML_TEXT_H

#include <string>

#include <QString>

// Texts of the backups on the chat pages.
namespace html_text {

// Text from a backup, safe inside an element or a quoted attribute.
inline QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

inline QString escaped(const std::string &text)
{
    return escaped(QString::fromStdString(text));
}

// Only web addresses become links; anything else could run in the page.
inline bool is_web_address(const QString &address)
{
    return address.startsWith("http://", Qt::CaseInsensitive) || address.startsWith("https://", Qt::CaseInsensitive);
}

} // namespace html_text

#endif
