#include <QString>
#include <QTextStream>

#include <string>

#include <gtest/gtest.h>

#include "app_wchat.h"
#include "wchat_hosts.h"

namespace {

using commom::details::app_wchat;

const std::string RECEIVED = "<img class=\"icon-tir\" src=\"images/icon-tri3.png\">";
const std::string SENT = "<img class=\"icon-tir\" src=\"images/icon-tri1.png\">";
const std::string PLACEHOLDER = wchat_hosts::VOICE_PLACEHOLDER;

std::string textBox(const std::string &text, const std::string &mark)
{
    return "<div class=\"chat-box\"><p class=\"chat-cxt\">" + text + "</p>" + mark;
}

std::string voiceBox(const std::string &mark, const std::string &length, const std::string &control)
{
    return "<div class=\"chat-box voice-box\">" + mark + "<span class=\"voice-time\">" + length +
           "</span><p class=\"chat-voice\">" + control + "</p>";
}

std::string cardBox(const std::string &first, const std::string &head, const std::string &user,
                    const std::string &nick, const std::string &last)
{
    return "<div class=\"chat-box chat-card-box\">" + first + "<p class=\"chat-card\">个人名片</p><ul><li><p><img src=\"" +
           head + "\"width=\"50\" height=\"50\"></p></li><li class=\"chat-card-info\"><p><span>" + user +
           "</span><p class=\"nicheng\">" + nick + "<p></p></li></ul>" + last;
}

std::string redPacket(const std::string &wish, const std::string &last)
{
    return "<div class=\"chat-box chat-hb\"><img class=\"hb-pic01\" src=\"images/hb01.png\"><p>" + wish +
           "</p><p>领取红包</p><div>微信红包<img class=\"hb-icon\" src=\"images/hb02.png\"></div><img class=\"icon-tir\" "
           "src=\"images/" + last + "\">";
}

std::string linkBox(const std::string &mark, const std::string &anchor, const std::string &text)
{
    return "<div class=\"chat-box chat-link\">" + mark + "<p>" + anchor +
           "<img class=\"icon_link\" src=\"images/icon-00.png\">" + text + "</a></p>";
}

std::string callBox(const std::string &duration, const std::string &mark)
{
    return "<div class=\"chat-box chat-vedio\"><p><img src=\"images/icon-vedio.png\">" + duration + "</p>" + mark;
}

const std::string VIDEO_LINK = "<img src=\"images/video.png\" width = \"110\" height=\"110\"></a>";
const std::string VIDEO_NONE =
    "<div class=\"chat-box vedio-box\"><img src=\"images/videob.png\" width = \"110\" height=\"110\">";

std::string voiceXml(const std::string &attributes)
{
    return "<msg><voicemsg " + attributes + "/></msg>";
}

const std::string CALL_XML = "<voipinvitemsg><status>1</status></voipinvitemsg><voiplocalinfo><wordingtype>4"
                             "</wordingtype><duration>27</duration></voiplocalinfo>";

struct Case {
    const char *name;
    int type;
    int des;
    std::string message;
    std::string tagged;
    std::string media;
    int number;
    bool exportMode;
    bool lost;
    std::string expected;
};

TEST(WchatBubble, EveryTypeGivesItsExactBubble)
{
    const Case cases[] = {
        {"room text keeps the line break", 1, 1, "wxid_u:\nhi <b>", "wxid_u", "", 1, false, false,
         textBox("\nhi &lt;b&gt;", RECEIVED)},
        {"room type 47 drops the line break", 47, 1, "wxid_u:\nhi <b>", "wxid_u", "", 1, false, false,
         textBox("hi &lt;b&gt;", RECEIVED)},
        {"sender longer than the text", 1, 1, "x", "wxid_long", "", 1, false, false, textBox("x", RECEIVED)},
        {"sender prefix is the whole text", 47, 1, "ab:\n", "ab", "", 1, false, false, textBox("", RECEIVED)},
        {"ampersand stays, quote escaped", 48, 0, "a & \"b\"", "", "", 1, false, false,
         textBox("a & &quot;b&quot;", SENT)},
        {"system message", 10000, 2, "joined", "", "", 1, false, false, textBox("joined", RECEIVED)},
        {"unknown negative type", -5, 0, "odd", "", "", 1, false, false, textBox("odd", SENT)},
        {"picture without media", 3, 1, "", "", "", 1, false, false, "<div class=\"chat-box chat-pic\"><p></p>"},
        {"picture on screen", 3, 0, "", "", "/b/ab/f1", 1, false, false,
         "<div class=\"chat-box chat-pic\"><p><img src = \"file:////b/ab/f1\" width = \"110\" height=\"110\"></p>"},
        {"picture exported", 3, 1, "", "", "files/f1", 1, true, false,
         "<div class=\"chat-box chat-pic\"><p><img src = \"files/f1\" width = \"110\" height=\"110\"></p>"},
        {"voice 999 ms on screen", 34, 1, voiceXml("voicelength=\"999\""), "", PLACEHOLDER, 1, false, false,
         voiceBox(RECEIVED, "1'",
                  "<a href=\"http://" + PLACEHOLDER + "\"><img src=\"images/icon-voice_0.png\"></a>")},
        {"voice 1000 ms without media", 34, 0, voiceXml("voicelength=\"1000\""), "", "", 1, false, false,
         voiceBox(SENT, "2'", "<a href=\"http://#\"><img src=\"images/icon-voice.png\"></a>")},
        {"voice exported as number 5", 34, 0, voiceXml("voicelength=\"2340\""), "", "", 5, true, false,
         voiceBox(SENT, "3'",
                  "<img  onclick=\"playOrPaused('audio5',this);\" src=\"images/icon-voice.png\"><audio "
                  "src=\"#\"id=\"audio5\"></audio>")},
        {"voice exported with media", 34, 1, voiceXml(""), "", PLACEHOLDER, 2, true, false,
         voiceBox(RECEIVED, "1'",
                  "<img  onclick=\"playOrPaused('audio2',this);\" src=\"images/icon-voice_0.png\"><audio src=\"" +
                      PLACEHOLDER + "\"id=\"audio2\"></audio>")},
        {"voice that is no XML", 34, 1, "<msg", "", "", 1, false, false,
         voiceBox(RECEIVED, "未知长度", "<a href=\"http://#\"><img src=\"images/icon-voice_0.png\"></a>")},
        {"card received", 42, 1, "<msg username=\"wxid_c\" nickname=\"C&lt;i&gt;\" smallheadimgurl=\"http://h/c\"/>",
         "", "", 1, false, false, cardBox(RECEIVED, "http://h/c", "wxid_c", "C&lt;i&gt;", RECEIVED)},
        {"card sent without attributes", 42, 0, "<msg/>", "", "", 1, false, false,
         cardBox("<img class=\"icon-tir\" src=\"images/icon-tri4.png\">", "", "", "", SENT)},
        {"card that is no XML", 42, 1, "card <", "", "", 1, false, false, textBox("card &lt;", RECEIVED)},
        {"video 43 on screen", 43, 1, "", "", "/b/v1", 1, false, false,
         "<div class=\"chat-box vedio-box\"><a href =\"file:////b/v1\">" + VIDEO_LINK},
        {"video 62 on screen", 62, 0, "", "", "/b/v1", 1, false, false,
         "<div class=\"chat-box vedio-box\"><a href =\"file:////b/v1\">" + VIDEO_LINK},
        {"video exported", 62, 1, "", "", "files/v1", 1, true, false,
         "<div class=\"chat-box vedio-box\"><a href =\"files/v1\">" + VIDEO_LINK},
        {"video without media", 43, 1, "", "", "", 1, false, false, VIDEO_NONE},
        {"red packet wish after the colon", 49, 1,
         "<msg><appmsg><des>张三：恭喜发财</des><type>2001</type></appmsg></msg>", "", "", 1, false, false,
         redPacket("恭喜发财", "icon-tri6.png")},
        {"red packet without colon", 49, 0, "<msg><appmsg><des>X大吉</des><type>2001</type></appmsg></msg>", "", "",
         1, false, false, redPacket("大吉", "icon-tri5.png")},
        {"shared link", 49, 1,
         "<msg><appmsg><title>T</title><url>https://e.x/?a=1&amp;b=2</url><type>5</type></appmsg></msg>", "", "", 1,
         false, false, linkBox(RECEIVED, "<a href=\"https://e.x/?a=1&amp;b=2\">", "分享链接：T")},
        {"other kind shows the description", 49, 0,
         "<msg><appmsg><title>T</title><des>D</des><url>http://e.x</url><type>2000</type></appmsg></msg>", "", "",
         1, false, false, linkBox(SENT, "<a href=\"http://e.x\">", "D")},
        {"no kind, later element wins", 49, 1,
         "<msg><appmsg><des>D1</des></appmsg><x><des>D2</des></x></msg>", "", "", 1, false, false,
         linkBox(RECEIVED, "<a>", "D2")},
        {"app message that is no XML", 49, 1, "<appmsg>", "", "", 1, false, false,
         textBox("&lt;appmsg&gt;", RECEIVED)},
        {"call of 27 seconds", 50, 1, CALL_XML, "", "", 1, false, false, callBox("27 秒", RECEIVED)},
        {"call without local info", 50, 0, "<voipinvitemsg/>", "", "", 1, false, false, callBox(" 秒", SENT)},
        {"call that does not parse", 50, 1, "<a>", "", "", 1, false, false, callBox(" 时间未知", RECEIVED)},
        {"lost picture", 3, 1, "", "", "", 0, false, true, "<div class=\"chat-box chat-pic\"><p></p>"},
        {"lost video", 62, 1, "", "", "", 0, false, true,
         "<div class=\"chat-box vedio-box\"><img src = \"images/videob.png\">"},
        {"lost voice", 34, 1, voiceXml("voicelength=\"4000\""), "", "", 0, false, true,
         voiceBox(RECEIVED, "5'",
                  "<img  onclick=\"playOrPaused('firefox',this);\" src=\"images/icon-voice_0.png\"><audio "
                  "src=\"#\"id=\"audio\"></audio>")},
        {"lost call", 50, 1, CALL_XML, "", "", 0, false, true, callBox("27 秒", RECEIVED)},
        {"lost room text", 1, 0, "ab:\nhi", "ab", "", 0, false, true, textBox("\nhi", SENT)},
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        QString out;
        QTextStream page(&out);
        if (one.lost) {
            wc_lost_friend_msg msg;
            msg.type = one.type;
            msg.des = one.des;
            msg.message = one.message;
            msg.taggedUserName = one.tagged;
            app_wchat::lost_msg_detail_to_html(msg, page);
        } else {
            wc_msg_detail msg;
            msg.type = one.type;
            msg.des = one.des;
            msg.message = one.message;
            msg.taggedUserName = one.tagged;
            app_wchat::msg_detail_to_html(msg, page, one.media, one.number, one.exportMode);
        }
        page.flush();
        EXPECT_EQ(out.toStdString(), one.expected);
    }
}

} // namespace
