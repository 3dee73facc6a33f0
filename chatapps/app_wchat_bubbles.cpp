// The WeChat reader's chat bubbles: what stands inside one message's frame.
#include "app_wchat.h"

#include <QDomDocument>
#include <QTextStream>

#include "html_text.h"

namespace commom {
namespace details {

namespace {

const int TYPE_TEXT = 1;
const int TYPE_PICTURE = 3;
const int TYPE_VOICE = 34;
const int TYPE_CARD = 42;
const int TYPE_VIDEO = 43;
const int TYPE_VIDEO_OTHER = 62;
const int TYPE_APP = 49;
const int TYPE_CALL = 50;
const int OWNER = 0;
const int VOICE_MS_PER_SECOND = 1000;
// The sender prefix of a chat-room message: user name, colon, line break.
const int PREFIX_MARKS = 2;
const int PREFIX_MARKS_TEXT = 1; // plain texts keep the line break

const char *const MARK_RECEIVED = "<img class=\"icon-tir\" src=\"images/icon-tri3.png\">";
const char *const MARK_SENT = "<img class=\"icon-tir\" src=\"images/icon-tri1.png\">";
const char *const APP_KIND_RED_PACKET = "2001";
const char *const APP_KIND_LINK = "5";
const char *const FULL_WIDTH_COLON = "：";
const char *const CALL_OPEN = "<quelt>";
const char *const CALL_CLOSE = "</quelt>";

// One message as the bubbles see it; lost messages carry no media.
struct bubble {
    const std::string &message;
    const std::string &taggedUserName;
    int32_t type;
    int32_t des;
    bool lost;
    QString media; // escaped
    int number;
    bool exportMode;
};

// QTextStream takes a char string as Latin-1.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

const char *side_mark(int32_t des)
{
    return des == OWNER ? MARK_SENT : MARK_RECEIVED;
}

// The message without the sender prefix of marks + the user name's length;
// counts out of range keep it whole.
QString without_prefix(const bubble &msg, int marks)
{
    const QString text = QString::fromStdString(msg.message);
    if (msg.taggedUserName.empty())
        return text;
    const int kept = text.size() - marks - QString::fromStdString(msg.taggedUserName).size();
    if (kept < 0 || kept >= text.size())
        return text;
    return text.right(kept);
}

// The text of a bubble; an ampersand stays as it is, so entities of the
// session cache's texts keep their meaning.
QString bubble_escaped(QString text)
{
    return text.replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
}

void write_text(const QString &text, int32_t des, QTextStream &page)
{
    page << "<div class=\"chat-box\">" << "<p class=\"chat-cxt\">" << bubble_escaped(text) << "</p>"
         << side_mark(des);
}

bool parse(QDomDocument &document, const QString &text)
{
    return document.setContent(text, false);
}

void write_picture(const bubble &msg, QTextStream &page)
{
    page << "<div class=\"chat-box chat-pic\"><p>";
    if (msg.lost || msg.media.isEmpty()) {
        page << "</p>";
        return;
    }
    page << (msg.exportMode ? "<img src = \"" : "<img src = \"file:///") << msg.media
         << "\" width = \"110\" height=\"110\"></p>";
}

void write_video(const bubble &msg, QTextStream &page)
{
    page << "<div class=\"chat-box vedio-box\">";
    if (msg.lost) {
        page << "<img src = \"" << "images/videob.png" << "\"" << ">";
    } else if (msg.media.isEmpty()) {
        page << "<img src=\"images/videob.png\" width = \"110\" height=\"110\">";
    } else {
        page << (msg.exportMode ? "<a href =\"" : "<a href =\"file:///") << msg.media << "\">"
             << "<img src=\"images/video.png\" width = \"110\" height=\"110\">" << "</a>";
    }
}

void write_voice_length(const QString &text, QTextStream &page)
{
    QDomDocument document;
    if (!parse(document, text)) {
        page << "<span class=\"voice-time\">" << utf8("未知长度") << "</span>";
        return;
    }
    const QDomElement voice = document.documentElement().firstChildElement("voicemsg");
    const int32_t milliseconds = voice.isNull() ? 0 : voice.attribute("voicelength").toInt();
    page << "<span class=\"voice-time\">" << milliseconds / VOICE_MS_PER_SECOND + 1 << "'</span>";
}

void write_voice(const bubble &msg, const QString &text, QTextStream &page)
{
    page << "<div class=\"chat-box voice-box\">" << side_mark(msg.des);
    write_voice_length(text, page);
    page << "<p class=\"chat-voice\">";
    const bool received = msg.des != OWNER;
    const QString source = msg.media.isEmpty() ? QString("#\"") : msg.media + "\"";
    if (msg.lost) {
        page << (received ? "<img  onclick=\"playOrPaused('firefox',this);\" src=\"images/icon-voice_0.png\">"
                          : "<img  onclick=\"playOrPaused('firefox',this);\" src=\"images/icon-voice.png\">")
             << "<audio src=\"" << "#\"" << "id=\"audio\"></audio>" << "</p>";
    } else if (msg.exportMode) {
        page << "<img  onclick=\"playOrPaused('audio" << msg.number
             << (received ? "',this);\" src=\"images/icon-voice_0.png\">" : "',this);\" src=\"images/icon-voice.png\">")
             << "<audio src=\"" << source << "id=\"audio" << msg.number << "\"></audio>" << "</p>";
    } else {
        page << "<a href=\"http://" << source << ">"
             << (received ? "<img src=\"images/icon-voice_0.png\">" : "<img src=\"images/icon-voice.png\">") << "</a>"
             << "</p>";
    }
}

void write_card(const bubble &msg, const QString &text, QTextStream &page)
{
    QDomDocument document;
    if (!parse(document, text)) {
        write_text(text, msg.des, page);
        return;
    }
    const QDomElement root = document.documentElement();
    const bool received = msg.des != OWNER;
    page << "<div class=\"chat-box chat-card-box\">"
         << (received ? MARK_RECEIVED : "<img class=\"icon-tir\" src=\"images/icon-tri4.png\">")
         << "<p class=\"chat-card\">" << utf8("个人名片") << "</p><ul><li><p><img src=\""
         << html_text::escaped(root.attribute("smallheadimgurl")) << "\"width=\"50\" height=\"50\"></p></li>"
         << "<li class=\"chat-card-info\"><p><span>" << html_text::escaped(root.attribute("username")) << "</span>"
         << "<p class=\"nicheng\">" << html_text::escaped(root.attribute("nickname")) << "<p>"
         << "</p></li></ul>" << (received ? MARK_RECEIVED : MARK_SENT);
}

// The fields of an app message that its bubble shows.
struct app_fields {
    QString title;
    QString description;
    QString kind;
    QString address;
};

app_fields app_fields_of(const QDomDocument &document)
{
    app_fields fields;
    for (QDomNode top = document.documentElement().firstChild(); !top.isNull(); top = top.nextSibling()) {
        if (!top.isElement())
            continue;
        for (QDomNode node = top.firstChild(); !node.isNull(); node = node.nextSibling()) {
            const QString name = node.nodeName();
            const QString text = node.toElement().text();
            if (name == "title")
                fields.title = text;
            if (name == "des")
                fields.description = text;
            if (name == "type")
                fields.kind = text;
            if (name == "url")
                fields.address = text;
        }
    }
    return fields;
}

void write_red_packet(const bubble &msg, const app_fields &fields, QTextStream &page)
{
    const int colon = fields.description.indexOf(QString::fromUtf8(FULL_WIDTH_COLON));
    const QString wish = colon < 0 ? fields.description.mid(1) : fields.description.mid(colon + 1);
    page << "<div class=\"chat-box chat-hb\">" << "<img class=\"hb-pic01\" src=\"images/hb01.png\">" << "<p>"
         << html_text::escaped(wish) << "</p><p>" << utf8("领取红包") << "</p>" << "<div>" << utf8("微信红包")
         << (msg.des != OWNER ? "<img class=\"hb-icon\" src=\"images/hb02.png\"></div><img class=\"icon-tir\" "
                                "src=\"images/icon-tri6.png\">"
                              : "<img class=\"hb-icon\" src=\"images/hb02.png\"></div><img class=\"icon-tir\" "
                                "src=\"images/icon-tri5.png\">");
}

void write_app(const bubble &msg, const QString &text, QTextStream &page)
{
    QDomDocument document;
    if (!parse(document, text)) {
        write_text(text, msg.des, page);
        return;
    }
    const app_fields fields = app_fields_of(document);
    if (fields.kind == APP_KIND_RED_PACKET) {
        write_red_packet(msg, fields, page);
        return;
    }
    page << "<div class=\"chat-box chat-link\">" << side_mark(msg.des) << "<p>";
    // Only a web address becomes a link.
    if (html_text::is_web_address(fields.address))
        page << "<a href=\"" << html_text::escaped(fields.address) << "\">";
    else
        page << "<a>";
    page << "<img class=\"icon_link\" src=\"images/icon-00.png\">";
    if (fields.kind == APP_KIND_LINK)
        page << utf8("分享链接：") << html_text::escaped(fields.title);
    else
        page << html_text::escaped(fields.description);
    page << "</a></p>";
}

void write_call(const bubble &msg, const QString &text, QTextStream &page)
{
    // A call's XML has several top-level elements.
    const QString wrapped = CALL_OPEN + text + CALL_CLOSE;
    QDomDocument document;
    page << "<div class=\"chat-box chat-vedio\"><p><img src=\"images/icon-vedio.png\">";
    if (document.setContent(wrapped.toLatin1(), false)) {
        const QDomElement duration =
            document.documentElement().firstChildElement("voiplocalinfo").firstChildElement("duration");
        page << html_text::escaped(duration.text()) << utf8(" 秒");
    } else {
        page << utf8(" 时间未知");
    }
    page << (msg.des != OWNER ? "</p><img class=\"icon-tir\" src=\"images/icon-tri3.png\">"
                              : "</p><img class=\"icon-tir\" src=\"images/icon-tri1.png\">");
}

void write_bubble(const bubble &msg, QTextStream &page)
{
    const QString text = without_prefix(msg, PREFIX_MARKS);
    switch (msg.type) {
    case TYPE_TEXT:
        write_text(without_prefix(msg, PREFIX_MARKS_TEXT), msg.des, page);
        break;
    case TYPE_PICTURE:
        write_picture(msg, page);
        break;
    case TYPE_VOICE:
        write_voice(msg, text, page);
        break;
    case TYPE_CARD:
        write_card(msg, text, page);
        break;
    case TYPE_VIDEO:
    case TYPE_VIDEO_OTHER:
        write_video(msg, page);
        break;
    case TYPE_APP:
        write_app(msg, text, page);
        break;
    case TYPE_CALL:
        write_call(msg, text, page);
        break;
    default:
        write_text(text, msg.des, page);
    }
}

} // namespace

void app_wchat::msg_detail_to_html(const wc_msg_detail &msg, QTextStream &page, const std::string &media, int number,
                                   bool exportMode)
{
    write_bubble({msg.message, msg.taggedUserName, msg.type, msg.des, false, html_text::escaped(media), number,
                  exportMode},
                 page);
}

void app_wchat::lost_msg_detail_to_html(const wc_lost_friend_msg &msg, QTextStream &page)
{
    write_bubble({msg.message, msg.taggedUserName, msg.type, msg.des, true, QString(), 0, false}, page);
}

} // namespace details
} // namespace commom
