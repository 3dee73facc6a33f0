#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "SqliteFixture.h"
#include "ScopedFileSizeLimit.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "app_wchat.h"
#include "wchat_hosts.h"

namespace {

using commom::details::app_wchat;
using commom::details::wchat_account;
using testsupport::BackupBuilder;
using testsupport::readFile;
using testsupport::WCHAT_DOMAIN;
using testsupport::WchatMessageRow;

const std::string KEY = testsupport::wchatAccountKey('a');
const std::string DIGEST_F1 = "fe5c3adadaf29f2e57bc0fa47a16c888"; // MD5 of "wxid_f1"
const std::string DIGEST_U = "5d254c711430962eef2ac4f255eeee31";  // MD5 of "wxid_u"
const std::string OWN_FACE = "http://wx-head.loomfix.invalid/own/132";
const std::string F1_FACE = "http://wx-head.loomfix.invalid/f1/132";
const int F1 = 1;
const int EMPTY_CONTACT = 2;
const int CACHED_CONTACT = 3;
const int ROOM = 4;
const int UNKNOWN = 5;

const std::string B12(12, ' ');
const std::string HEAD = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">" + B12 +
                         "<html lang=\"en\"><head><meta charset=\"utf-8\">" + B12 +
                         "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">" + B12 +
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">" + B12 +
                         "<title></title><link href=\"css/bootstrap.css\" rel=\"stylesheet\">" + B12 +
                         "<link href=\"css/style.css\" rel=\"stylesheet\">" + B12 +
                         "<script src=\"js/jquery-1.11.3.min.js\"></script></head>" + B12 +
                         "<body><div class=\"container\">";
const std::string EMPTY =
    "<div style=\"vertical-align: middle; text-align: center; width: 100%;\"><img src=\"images/pic-wuneirong-01.png\" "
    "style=\"top: 100px; padding-top: 100px; vertical-align: middle;\"></div>";
const std::string END = "</div></body></html>";

std::string playerScript()
{
    const std::pair<int, const char *> lines[] = {
        {0, "<script type=\"text/javascript\">"}, {16, "function playOrPaused(id,obj){"},
        {17, "var  audio = document.getElementById(id);"}, {18, "if(audio.paused){"}, {20, "audio.play();"},
        {20, "obj.innerHTML='暂停';"}, {20, "return;"}, {18, "}"}, {18, "audio.pause();"},
        {18, "obj.innerHTML='播放';"}, {16, "}"}, {15, "</script>"}};
    std::string script;
    for (const auto &line : lines)
        script += (script.empty() ? "" : "\r\n") + std::string(line.first, ' ') + line.second;
    return script;
}
const std::string EXPORT_END = "</div>" + playerScript() + "</body></html>";

const std::string LEFT = "<div class=\"chat leftside\">";
const std::string LEFT_DELETED = "<div class=\"chat leftside delete-left\">";
const std::string RIGHT = "<div class=\"chat rightside\">";
const std::string RIGHT_DELETED = "<div class=\"chat rightside delete\">";
const std::string RECEIVED = "<img class=\"icon-tir\" src=\"images/icon-tri3.png\">";
const std::string SENT = "<img class=\"icon-tir\" src=\"images/icon-tri1.png\">";
const std::string DEFAULT_FACE = "images/faces05.png";
// A face that cannot be loaded shows the default one.
const std::string FALLBACK = " onerror=\"this.onerror=null;this.src='images/faces05.png'\"";

std::string sized(const std::string &face)
{
    return face + "\" width=\"40\" height=\"40\"" + FALLBACK + "></li>";
}

std::string unsized(const std::string &face)
{
    return face + "\"" + FALLBACK + "></li>";
}

std::string frame(const std::string &opening, const std::string &time, const std::string &face,
                  const std::string &name, const std::string &box)
{
    return opening + "<p class=\"chat-date\">" + time +
           "</p><ul class=\"chat-main\"><li class=\"chat-face\"><img src=\"" + face + "<li><p class=\"chat-name\">" +
           name + "</p>" + box + "</div></li></ul></div>";
}

std::string textBox(const std::string &text, const std::string &mark)
{
    return "<div class=\"chat-box\"><p class=\"chat-cxt\">" + text + "</p>" + mark;
}

std::string pictureBox(const std::string &source)
{
    return "<div class=\"chat-box chat-pic\"><p><img src = \"" + source + "\" width = \"110\" height=\"110\"></p>";
}

std::string videoBox(const std::string &link)
{
    return "<div class=\"chat-box vedio-box\"><a href =\"" + link +
           "\"><img src=\"images/video.png\" width = \"110\" height=\"110\"></a>";
}

wc_friend_detail contact(int id, const std::string &usrName, const std::string &nickName,
                         const std::string &headImgUrl, const std::string &conRemark = "")
{
    wc_friend_detail detail;
    detail.rcFriendId = id;
    detail.usrName = usrName;
    detail.nickName = nickName;
    detail.headImgUrl = headImgUrl;
    detail.conRemark = conRemark;
    return detail;
}

// A recovered text message.
wc_lost_friend_msg lostText(const std::string &created, const std::string &from, const std::string &message, int des,
                            const std::string &tagged = "")
{
    wc_lost_friend_msg lost;
    lost.created = created;
    lost.fromUserName = from;
    lost.message = message;
    lost.type = 1;
    lost.des = des;
    lost.obtainWay = 2;
    lost.taggedUserName = tagged;
    return lost;
}

// One account of a backup whose WeChat domain holds the media of contact
// F1: picture 12 stored flat, video 7 in its two-character folder, picture 13
// listed but not stored. The account's records lie in a result database.
class WchatPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        builder.file(WCHAT_DOMAIN, KEY + "/Img/" + DIGEST_F1 + "/12.pic_thum", "picture 12")
            .file(WCHAT_DOMAIN, KEY + "/Video/" + DIGEST_F1 + "/7.video_thum", "video 7",
                  BackupBuilder::Storage::TwoLevel)
            .file(WCHAT_DOMAIN, KEY + "/Img/" + DIGEST_F1 + "/13.pic_thum", "", BackupBuilder::Storage::Missing)
            .file(WCHAT_DOMAIN, KEY + "/Img/" + DIGEST_U + "/3.pic_thum", "unknown's picture");
        reader = std::make_unique<app_wchat>(builder.folder());
        auto files = testsupport::fileMapOf(builder);
        reader->swap_file_map(files);

        account = std::make_shared<wchat_account>("", "", "", wchat_account_info{"wxid_own", "Own", "", "", OWN_FACE},
                                                  KEY, "", std::map<std::string, std::string>());
        account->target_db_path = dir.file("result.db");
        account->friend_details[F1] = contact(F1, "wxid_f1", "F1", F1_FACE);
        account->friend_details[EMPTY_CONTACT] = contact(EMPTY_CONTACT, "wxid_empty", "E", "");
        account->friend_details[CACHED_CONTACT] = contact(CACHED_CONTACT, "wxid_cached", "C", "");
        account->friend_details[ROOM] = contact(ROOM, "1@chatroom", "Room", "");
        account->friend_details[UNKNOWN] = contact(UNKNOWN, "wxid_u", "未知联系人-1", "");
        account->friend_details[6] = contact(6, "wxid_m1", "Member One", "http://wx-head.loomfix.invalid/m1/132",
                                             "Remark One");
        account->friend_details[7] = contact(7, "wxid_m2", "Member Two", "");
        account->unknown_contacts.push_back(account->friend_details[UNKNOWN]);
        account->sessions["wxid_cached"].content = "cached &lt;hi&gt;";
        reader->accounts[KEY] = account;
        db = std::make_unique<testsupport::SqliteFixture>(account->target_db_path, 4096);
        db->exec(testsupport::WCHAT_RESULT_SCHEMA);
    }

    // A message of a contact at Unix time seconds.
    void add(int contactId, int chatId, long long seconds, int obtainWay, const std::string &message, int type,
             int des, const std::string &tagged = "", int mesLocalId = 0)
    {
        testsupport::addWchatMessage(*db, WchatMessageRow{contactId, chatId, seconds, obtainWay, message, type, des,
                                                          tagged, mesLocalId});
    }

    std::string screenPage(int id)
    {
        const std::string path = dir.file("web.html");
        EXPECT_TRUE(reader->get_wchat_friend_msg_html(KEY, id, path, false, dir.path(), "", false));
        return readFile(path);
    }

    std::string exportPage(int id)
    {
        QDir().mkpath(QString::fromStdString(exportFolder()));
        const std::string path = dir.file("export/微信/page.html");
        EXPECT_TRUE(reader->get_wchat_friend_msg_html(KEY, id, path, false, exportFolder(), "files", true));
        return readFile(path);
    }

    std::string exportFolder() const { return dir.file("export/微信/files"); }
    std::string fileIdOf(size_t entry) const { return builder.entries()[entry].fileID; }
    std::string storedPath(size_t entry) const { return builder.storedPath(builder.entries()[entry]); }

    testsupport::TempDir dir;
    BackupBuilder builder{dir.file("backup")};
    std::unique_ptr<app_wchat> reader;
    std::shared_ptr<wchat_account> account;
    std::unique_ptr<testsupport::SqliteFixture> db;
};

TEST_F(WchatPage, FixedTextsHaveTheirSizes)
{
    EXPECT_EQ(HEAD.size(), 502u);
    EXPECT_EQ(playerScript().size(), 428u);
}

TEST_F(WchatPage, ContactWithoutMessagesShowsTheEmptyBlock)
{
    EXPECT_EQ(screenPage(EMPTY_CONTACT), HEAD + EMPTY + END);
    // A contact the account does not know is written the same way.
    EXPECT_EQ(screenPage(99), HEAD + EMPTY + END);
}

TEST_F(WchatPage, SessionCacheMessageComesLastOnTheLeftDeleted)
{
    add(CACHED_CONTACT, 1, 1600000000, 1, "live", 1, 1);
    EXPECT_EQ(screenPage(CACHED_CONTACT),
              HEAD +
                  frame(LEFT, "2020-09-13 20:26:40", sized(""), "", textBox("live", RECEIVED)) +
                  frame(LEFT_DELETED, "1970-01-01 00:00:00", sized(""), "", textBox("cached &lt;hi&gt;", RECEIVED)) +
                  END);
}

TEST_F(WchatPage, ExportLinksCopiedMediaAndEndsWithThePlayer)
{
    add(F1, 1, 1600000000, 1, "hello", 1, 0);
    add(F1, 2, 1600000060, 2, "back <soon>", 1, 1);
    add(F1, 3, 1600000120, 1, "", 3, 1, "", 12);
    add(F1, 4, 1600000180, 1, "<msg><voicemsg voicelength=\"2340\"/></msg>", 34, 0, "", 40);
    add(F1, 5, 1600000240, 1, "", 62, 1, "", 7);
    add(F1, 6, 1600000300, 2, "", 1, 0);
    const std::string voice = "<div class=\"chat-box voice-box\">" + SENT +
                              "<span class=\"voice-time\">3'</span><p class=\"chat-voice\"><img  "
                              "onclick=\"playOrPaused('audio4',this);\" src=\"images/icon-voice.png\"><audio src=\"" +
                              wchat_hosts::VOICE_PLACEHOLDER + "\"id=\"audio4\"></audio></p>";
    EXPECT_EQ(exportPage(F1),
              HEAD + frame(RIGHT, "2020-09-13 20:26:40", sized(OWN_FACE), "", textBox("hello", SENT)) +
                  frame(LEFT_DELETED, "2020-09-13 20:27:40", sized(F1_FACE), "",
                        textBox("back &lt;soon&gt;", RECEIVED)) +
                  frame(LEFT, "2020-09-13 20:28:40", sized(F1_FACE), "", pictureBox("files/" + fileIdOf(0))) +
                  frame(RIGHT, "2020-09-13 20:29:40", sized(OWN_FACE), "", voice) +
                  frame(LEFT, "2020-09-13 20:30:40", sized(F1_FACE), "", videoBox("files/" + fileIdOf(1))) +
                  frame(RIGHT_DELETED, "2020-09-13 20:31:40", sized(OWN_FACE), "", textBox("", SENT)) + EXPORT_END);
    EXPECT_EQ(readFile(exportFolder() + "/" + fileIdOf(0)), "picture 12");
    EXPECT_EQ(readFile(exportFolder() + "/" + fileIdOf(1)), "video 7");
    EXPECT_EQ(QDir(QString::fromStdString(exportFolder())).count(), 4u); // ".", ".." and the two copies
}

TEST_F(WchatPage, ScreenLinksTheStoredFilesAndExportCopiesOnce)
{
    add(F1, 1, 1600000000, 1, "", 3, 1, "", 12);
    add(F1, 2, 1600000060, 1, "", 43, 1, "", 7);
    add(F1, 3, 1600000120, 1, "", 3, 1, "", 13);
    const std::string screen = screenPage(F1);
    EXPECT_NE(screen.find(pictureBox("file:///" + storedPath(0))), std::string::npos);
    EXPECT_NE(screen.find(videoBox("file:///" + storedPath(1))), std::string::npos);
    EXPECT_NE(screen.find("<div class=\"chat-box chat-pic\"><p></p>"), std::string::npos); // picture 13 is missing

    exportPage(F1);
    const std::string again = exportPage(F1);
    EXPECT_EQ(readFile(exportFolder() + "/" + fileIdOf(0)), "picture 12");
    // The picture the backup does not hold keeps its link though nothing
    // could be copied; it is no failure of the export.
    EXPECT_NE(again.find(pictureBox("files/" + fileIdOf(2))), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(exportFolder() + "/" + fileIdOf(2))));
}

TEST_F(WchatPage, AnExportedPageWhoseMediaCouldNotBeCopiedIsNoSuccess)
{
    add(F1, 1, 1600000000, 1, "", 3, 1, "", 12);
    add(F1, 2, 1600000060, 1, "", 43, 1, "", 7);
    const std::string page = dir.file("export/微信/page.html");
    const QString picture = QString::fromStdString(exportFolder() + "/" + fileIdOf(0));
    const auto write = [&] { return reader->get_wchat_friend_msg_html(KEY, F1, page, false, exportFolder(), "files", true); };
    QDir().mkpath(QString::fromStdString(dir.file("export/微信")));

    // No media folder: the page is written with its links, but not whole.
    EXPECT_FALSE(write());
    EXPECT_NE(readFile(page).find(pictureBox("files/" + fileIdOf(0))), std::string::npos);

    // Another file under the picture's name stays, and the page says so.
    QDir().mkpath(QString::fromStdString(exportFolder()));
    testsupport::writeFile(picture.toStdString(), "another phone's picture");
    EXPECT_FALSE(write());
    EXPECT_EQ(readFile(picture.toStdString()), "another phone's picture");

    // A link planted at the name is replaced by the copy, never written through.
    testsupport::writeFile(dir.file("outside"), "not to be touched");
    QFile::remove(picture);
    ASSERT_TRUE(QFile::link(QString::fromStdString(dir.file("outside")), picture));
    EXPECT_TRUE(write());
    EXPECT_EQ(readFile(dir.file("outside")), "not to be touched");
    EXPECT_FALSE(QFileInfo(picture).isSymLink());
    EXPECT_EQ(readFile(picture.toStdString()), "picture 12");
}

TEST_F(WchatPage, MediaReferenceByTypeAndOrigin)
{
    struct Case {
        const char *name;
        int type;
        int obtainWay;
        int mesLocalId;
        std::string digest;
        std::string linkFolder;
        bool exportMode;
        std::string expected;
    };
    const Case cases[] = {
        {"live picture on screen", 3, 1, 12, DIGEST_F1, "", false, storedPath(0)},
        {"type 43 video in its subfolder", 43, 1, 7, DIGEST_F1, "", false, storedPath(1)},
        {"type 62 video", 62, 1, 7, DIGEST_F1, "files", true, "files/" + fileIdOf(1)},
        {"export without link folder", 3, 1, 12, DIGEST_F1, "", true, fileIdOf(0)},
        {"recovered picture", 3, 2, 12, DIGEST_F1, "", false, ""},
        {"empty digest", 3, 1, 12, "", "", false, ""},
        {"negative id not stored", 3, 1, -12, DIGEST_F1, "", false, ""},
        {"listed but not stored", 3, 1, 13, DIGEST_F1, "", false, ""},
        {"voice on screen", 34, 1, 1, DIGEST_F1, "", false, wchat_hosts::VOICE_PLACEHOLDER},
        {"voice exported", 34, 1, 1, DIGEST_F1, "files", true, wchat_hosts::VOICE_PLACEHOLDER},
        {"text", 1, 1, 12, DIGEST_F1, "", false, ""},
    };
    QDir().mkpath(QString::fromStdString(exportFolder()));
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        wc_msg_detail msg;
        msg.type = one.type;
        msg.obtainWay = static_cast<int8_t>(one.obtainWay);
        msg.mesLocalId = one.mesLocalId;
        EXPECT_EQ(reader->msg_detail_get_media_path(msg, one.digest, KEY, exportFolder(), one.linkFolder,
                                                    one.exportMode),
                  one.expected);
    }
    // Only pictures and videos were copied.
    QStringList copied({QString::fromStdString(fileIdOf(0)), QString::fromStdString(fileIdOf(1))});
    copied.sort();
    EXPECT_EQ(QDir(QString::fromStdString(exportFolder())).entryList(QDir::Files, QDir::Name), copied);
}

TEST_F(WchatPage, NegativeLocalIdKeepsItsSign)
{
    builder.file(WCHAT_DOMAIN, KEY + "/Img/" + DIGEST_F1 + "/-5.pic_thum", "negative");
    auto files = testsupport::fileMapOf(builder);
    app_wchat fresh(builder.folder());
    fresh.swap_file_map(files);
    wc_msg_detail msg;
    msg.type = 3;
    msg.obtainWay = 1;
    msg.mesLocalId = -5;
    EXPECT_EQ(fresh.msg_detail_get_media_path(msg, DIGEST_F1, KEY, "", "", false), storedPath(4));
}

TEST_F(WchatPage, ChatRoomMembersShowTheirFaceAndName)
{
    account->info.headImgUrl.clear();
    add(ROOM, 1, 1600000000, 1, "wxid_m1:\nhi", 1, 1, "wxid_m1");
    add(ROOM, 2, 1600000060, 1, "wxid_m2:\nyo", 47, 2, "wxid_m2");
    add(ROOM, 3, 1600000120, 2, "wxid_gone:\nbye", 47, 1, "wxid_gone");
    add(ROOM, 4, 1600000180, 1, "mine", 1, 0);
    EXPECT_EQ(screenPage(ROOM),
              HEAD +
                  frame(LEFT, "2020-09-13 20:26:40", sized("http://wx-head.loomfix.invalid/m1/132"), "Remark One",
                        textBox("\nhi", RECEIVED)) +
                  frame(LEFT, "2020-09-13 20:27:40", unsized(DEFAULT_FACE), "Member Two", textBox("yo", RECEIVED)) +
                  frame(LEFT_DELETED, "2020-09-13 20:28:40", unsized(DEFAULT_FACE), "wxid_gone",
                        textBox("bye", RECEIVED)) +
                  frame(RIGHT, "2020-09-13 20:29:40", sized(DEFAULT_FACE), "", textBox("mine", SENT)) + END);
}

TEST_F(WchatPage, UnknownContactPageHoldsItsMessagesThenTheLostOnes)
{
    add(UNKNOWN, 1, 1600000000, 1, "", 3, 1, "", 3);
    account->lost_msgs = {lostText("2020-01-01 10:00:00", "wxid_x", "lost <one>", 1),
                          lostText("2020-01-01 10:00:00", "wxid_x", "mine", 0),
                          lostText("2020-01-01 10:00:00", "wxid_x", "wxid_m1:\nroom", 1, "wxid_m1")};

    const std::string expected =
        HEAD + frame(LEFT, "2020-09-13 20:26:40", sized(DEFAULT_FACE), "", pictureBox("file:///" + storedPath(3))) +
        frame(LEFT_DELETED, "2020-01-01 10:00:00", sized(DEFAULT_FACE), "wxid_x", textBox("lost &lt;one&gt;", RECEIVED)) +
        frame(RIGHT_DELETED, "2020-01-01 10:00:00", sized(OWN_FACE), "", textBox("mine", SENT)) +
        frame(LEFT_DELETED, "2020-01-01 10:00:00", sized("http://wx-head.loomfix.invalid/m1/132"), "Remark One",
              textBox("\nroom", RECEIVED)) +
        END;
    EXPECT_EQ(screenPage(-1), expected);
    const std::string path = dir.file("unknown.html");
    EXPECT_TRUE(reader->get_wchat_friend_msg_unknown_html(KEY, 0, path, false, dir.path(), "", false));
    EXPECT_EQ(readFile(path), expected);

    account->lost_msgs.clear();
    account->unknown_contacts.clear();
    EXPECT_EQ(screenPage(-1), HEAD + EMPTY + END);
}

TEST_F(WchatPage, LostRecordPageEndsWithoutScript)
{
    const std::string path = dir.file("lost.html");
    EXPECT_TRUE(reader->wchat_get_lost_record_html(KEY, F1, path, true));
    EXPECT_EQ(readFile(path), HEAD + EMPTY + END);
    account->lost_msgs_by_friend[F1].push_back(lostText("2020-01-02 03:04:05", "wxid_f1", "kept", 1));
    EXPECT_TRUE(reader->wchat_get_lost_record_html(KEY, F1, path, false));
    EXPECT_EQ(readFile(path), HEAD +
                                  frame(LEFT_DELETED, "2020-01-02 03:04:05", sized(DEFAULT_FACE), "wxid_f1",
                                        textBox("kept", RECEIVED)) +
                                  END);
}

// No conversation of another account stays on show.
TEST_F(WchatPage, AnUnknownAccountLeavesAnEmptyPage)
{
    const std::string path = dir.file("page.html");
    const std::string unknown = testsupport::wchatAccountKey('b');
    const std::function<bool()> writers[] = {
        [&] { return reader->get_wchat_friend_msg_html(unknown, F1, path, false, "", "", false); },
        [&] { return reader->get_wchat_friend_msg_html(unknown, -1, path, false, "", "", true); },
        [&] { return reader->get_wchat_friend_msg_unknown_html(unknown, 0, path, false, "", "", false); },
        [&] { return reader->wchat_get_lost_record_html(unknown, F1, path, false); },
    };
    for (size_t i = 0; i < std::size(writers); ++i) {
        testsupport::writeFile(path, "old page");
        EXPECT_FALSE(writers[i]()) << i;
        EXPECT_EQ(readFile(path), "") << i;
    }
}

TEST_F(WchatPage, FailuresLeaveAnEarlierPageAsItWas)
{
    const std::string path = dir.file("page.html");
    testsupport::writeFile(path, "old page");
    // On a full disk a page is not written, whatever part of it would fit.
    for (const rlim_t room : {rlim_t(0), rlim_t(256)}) {
        testsupport::ScopedFileSizeLimit full(room);
        EXPECT_FALSE(reader->get_wchat_friend_msg_html(KEY, F1, path, false, "", "", false)) << room;
        EXPECT_FALSE(reader->wchat_get_lost_record_html(KEY, F1, path, false)) << room;
    }
    EXPECT_EQ(readFile(path), "old page");
    // A folder cannot be written as a page.
    EXPECT_FALSE(reader->get_wchat_friend_msg_html(KEY, F1, dir.path(), false, "", "", false));
    EXPECT_FALSE(reader->get_wchat_friend_msg_html(KEY, -1, dir.path(), false, "", "", false));
}

TEST_F(WchatPage, TextsFromTheDatabasesCannotAddMarkup)
{
    account->info.headImgUrl = "x\" onerror=\"alert(1)";
    account->friend_details[F1].headImgUrl = "\"><script>alert(2)</script>";
    account->friend_details[6].conRemark = "<script>alert(3)</script>";
    add(F1, 1, 1600000000, 1, "<script>alert(4)</script>", 1, 1);
    add(F1, 2, 1600000060, 1, "<msg username=\"&lt;b&gt;\" nickname=\"&lt;script&gt;\" smallheadimgurl=\"&quot;>\"/>",
         42, 1);
    add(F1, 3, 1600000120, 1,
         "<msg><appmsg><title>&lt;script&gt;</title><url>javascript:alert(5)</url><type>5</type></appmsg></msg>", 49,
         1);
    add(F1, 4, 1600000180, 1, "<msg><appmsg><des>a：&lt;img src=x&gt;</des><type>2001</type></appmsg></msg>", 49, 1);
    add(F1, 5, 1600000240, 1, "<voiplocalinfo><duration>&lt;i&gt;</duration></voiplocalinfo>", 50, 1);
    add(F1, 6, 1600000300, 1, "wxid_m1:\nx", 1, 1, "wxid_m1");
    add(F1, 7, 1600000360, 1, "<script>:\nx", 1, 1, "<script>");
    add(F1, 8, 1600000420, 1, "mine", 1, 0);
    const std::string page = screenPage(F1);
    // The head's script is the page's only one and no address leaves its attribute.
    EXPECT_EQ(page.find("<script"), page.rfind("<script"));
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    EXPECT_EQ(page.find("javascript:"), std::string::npos);
    // The faces' own fallback is the only handler.
    EXPECT_EQ(page.find("onerror=\"alert"), std::string::npos);
    EXPECT_EQ(page.find("src=\"\">"), std::string::npos);
    EXPECT_NE(page.find("<a><img class=\"icon_link\""), std::string::npos);
    EXPECT_NE(page.find("x&quot; onerror=&quot;alert(1)"), std::string::npos);
}

} // namespace
