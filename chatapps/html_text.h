#ifndef LOOMFIX_CHATAPPS_HTML_TEXT_H
#define LOOMFIX_CHATAPPS_HTML_TEXT_H

#include <string>

#include <QString>
#include <QTextStream>

// Texts of the chat pages and the backups' texts on them.
namespace html_text {

// Stands in a page for a conversation without messages.
const char *const EMPTY_PAGE =
    "<div style=\"vertical-align: middle; text-align: center; width: 100%;\"><img src=\"images/pic-wuneirong-01.png\" "
    "style=\"top: 100px; padding-top: 100px; vertical-align: middle;\"></div>";
// Ends the attributes of a face's <img>: a face that cannot be loaded (no
// network, or a picture that is gone) shows the default face instead of a
// broken image.
const char *const FACE_FALLBACK = " onerror=\"this.onerror=null;this.src='images/faces05.png'\"";
// Ends a page: closes its container, then the page, with the page's script
// between the two when it has one.
inline void end_page(QTextStream &page, const QString &script = QString())
{
    page << "</div>" << script << "</body></html>";
}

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
