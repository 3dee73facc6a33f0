// The WeChat reader's chat pages: one conversation of an account as a whole
// HTML page, with the media references of its messages.
#include "app_wchat.h"

#include <QTextStream>

#include <limits>
#include <vector>

#include "MD5.h"
#include "common/TimeText.h"
#include "report_channel.h"
#include "data_filter.h"
#include "html_text.h"
#include "output_file.h"
#include "wchat_hosts.h"

namespace commom {
namespace details {

namespace {

const int UNKNOWN_CONTACT = -1;
const int OWNER = 0;
const int LIVE = 1;
const int TYPE_TEXT = 1;
const int TYPE_PICTURE = 3;
const int TYPE_VOICE = 34;
const int TYPE_VIDEO = 43;
const int TYPE_VIDEO_OTHER = 62;
const int RECEIVED = 1;
const int CACHED = 2; // obtainWay of the session cache's message

const char *const PAGE_HEAD =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">            <html lang=\"en\"><head><meta "
    "charset=\"utf-8\">            <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">            <meta "
    "name=\"viewport\" content=\"width=device-width, initial-scale=1\">            <title></title><link "
    "href=\"css/bootstrap.css\" rel=\"stylesheet\">            <link href=\"css/style.css\" rel=\"stylesheet\">     "
    "       <script src=\"js/jquery-1.11.3.min.js\"></script></head>            <body><div class=\"container\">";
// Plays and pauses the voice messages of an exported page.
const char *const PLAYER_SCRIPT = "<script type=\"text/javascript\">\r\n"
                                  "                function playOrPaused(id,obj){\r\n"
                                  "                 var  audio = document.getElementById(id);\r\n"
                                  "                  if(audio.paused){\r\n"
                                  "                    audio.play();\r\n"
                                  "                    obj.innerHTML='暂停';\r\n"
                                  "                    return;\r\n"
                                  "                  }\r\n"
                                  "                  audio.pause();\r\n"
                                  "                  obj.innerHTML='播放';\r\n"
                                  "                }\r\n"
                                  "               </script>";

const char *const LEFT = "<div class=\"chat leftside\">";
const char *const LEFT_DELETED = "<div class=\"chat leftside delete-left\">";
const char *const RIGHT = "<div class=\"chat rightside\">";
const char *const RIGHT_DELETED = "<div class=\"chat rightside delete\">";
const char *const FACE_OPEN = "<li class=\"chat-face\"><img src=\"";
const QString FACE_SIZED = QString("\" width=\"40\" height=\"40\"") + html_text::FACE_FALLBACK + "></li>";
const QString FACE_UNSIZED = QString("\"") + html_text::FACE_FALLBACK + "></li>";
const char *const DEFAULT_FACE = "images/faces05.png";
const char *const NAME_OPEN = "<li><p class=\"chat-name\">";
const char *const NAME_END = "</p>";
const char *const FRAME_END = "</div></li></ul></div>";

// "%Y-%m-%d %H:%M:%S" of the absolute value of seconds counted as UTC.
QString time_text(int64_t seconds)
{
    if (seconds < 0)
        seconds = seconds == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -seconds;
    using quelt::common::TimeText;
    return QString::fromStdString(TimeText::of(seconds, TimeText::UTC));
}

// The session cache's last message of a conversation, shown after its records.
wc_msg_detail cached_message(const std::string &content)
{
    wc_msg_detail msg;
    msg.obtainWay = CACHED;
    msg.type = TYPE_TEXT;
    msg.des = RECEIVED;
    msg.message = content;
    return msg;
}

// Where a page's media go: the account, and for export the copy and link folders.
struct media_target {
    const std::string &key;
    const std::string &copyFolder;
    const std::string &linkFolder;
    bool exportMode;
};

// One page being written: the frames of its messages around their bubbles.
class chat_page {
public:
    chat_page(QIODevice &file, const wchat_account &account) : stream_(&file), account_(account)
    {
        stream_.setCodec("utf8");
        own_face_ = account.info.headImgUrl.empty() ? QString(DEFAULT_FACE)
                                                    : html_text::escaped(account.info.headImgUrl);
        stream_ << PAGE_HEAD;
    }

    // A message of a conversation; a received one without a chat-room
    // member shows partnerFace.
    void message(app_wchat &reader, const wc_msg_detail &msg, const QString &partnerFace, const std::string &digest,
                 const media_target &media)
    {
        opening(msg.des, msg.obtainWay, time_text(msg.createTime));
        if (msg.des == OWNER)
            own_face();
        else if (!msg.taggedUserName.empty())
            member(msg.taggedUserName);
        else
            stream_ << partnerFace << FACE_SIZED << NAME_OPEN << NAME_END;
        const std::string reference = reader.msg_detail_get_media_path(msg, digest, media.key, media.copyFolder,
                                                                       media.linkFolder, media.exportMode,
                                                                       &media_copy_failed_);
        app_wchat::msg_detail_to_html(msg, stream_, reference, ++numbered_, media.exportMode);
        stream_ << FRAME_END;
    }

    void lost(const wc_lost_friend_msg &msg)
    {
        opening(msg.des, msg.obtainWay, html_text::escaped(msg.created));
        if (msg.des == OWNER)
            own_face();
        else if (!msg.taggedUserName.empty())
            member(msg.taggedUserName);
        else
            stream_ << DEFAULT_FACE << FACE_SIZED << NAME_OPEN << html_text::escaped(msg.fromUserName) << NAME_END;
        app_wchat::lost_msg_detail_to_html(msg, stream_);
        stream_ << FRAME_END;
    }

    void empty() { stream_ << html_text::EMPTY_PAGE; }

    // True when every medium of an exported page was copied beside it.
    bool media_copied() const { return !media_copy_failed_; }

    // False when any write of the page failed.
    bool end(bool withScript)
    {
        html_text::end_page(stream_, withScript ? QString::fromUtf8(PLAYER_SCRIPT) : QString());
        stream_.flush();
        return stream_.status() == QTextStream::Ok;
    }

private:
    void opening(int32_t des, int8_t obtainWay, const QString &time)
    {
        const bool live = obtainWay == LIVE;
        if (des != OWNER)
            stream_ << (live ? LEFT : LEFT_DELETED);
        else
            stream_ << (live ? RIGHT : RIGHT_DELETED);
        stream_ << "<p class=\"chat-date\">" << time << "</p>" << "<ul class=\"chat-main\">" << FACE_OPEN;
    }

    void own_face() { stream_ << own_face_ << FACE_SIZED << NAME_OPEN << NAME_END; }

    // The face and name of a chat-room member; one lookup per member and page.
    void member(const std::string &usrName)
    {
        auto found = members_.find(usrName);
        if (found == members_.end())
            found = members_.emplace(usrName, account_.get_friend_detail(usrName)).first;
        const std::shared_ptr<wc_friend_detail> &detail = found->second;
        if (!detail) {
            stream_ << DEFAULT_FACE << FACE_UNSIZED << NAME_OPEN << html_text::escaped(usrName) << NAME_END;
            return;
        }
        if (detail->headImgUrl.empty())
            stream_ << DEFAULT_FACE << FACE_UNSIZED;
        else
            stream_ << html_text::escaped(detail->headImgUrl) << FACE_SIZED;
        stream_ << NAME_OPEN << html_text::escaped(detail->conRemark.empty() ? detail->nickName : detail->conRemark)
                << NAME_END;
    }

    QTextStream stream_;
    const wchat_account &account_;
    QString own_face_;
    int numbered_ = 0;
    bool media_copy_failed_ = false;
    std::map<std::string, std::shared_ptr<wc_friend_detail>> members_;
};

} // namespace

std::shared_ptr<wchat_account> app_wchat::page_account(const std::string &key, const std::string &path,
                                                       output_file &file)
{
    if (!file.open(QString::fromStdString(path), QIODevice::WriteOnly | QIODevice::Text))
        return nullptr;
    auto account = get_wchat_account_ptr(key);
    // A key of no account leaves an empty page in place of an earlier one, as
    // the QQ pages do: no conversation of another account stays on show.
    if (!account)
        file.commit();
    return account;
}

bool app_wchat::get_wchat_friend_msg_html(std::string key, int contactId, std::string path, bool liveOnly,
                                          std::string mediaFolder, std::string mediaSubFolder, bool exportMode)
{
    if (contactId == UNKNOWN_CONTACT)
        return get_wchat_friend_msg_unknown_html(key, contactId, path, liveOnly, mediaFolder, mediaSubFolder,
                                                 exportMode);
    output_file file;
    const auto account = page_account(key, path, file);
    if (!account)
        return false;
    std::vector<wc_msg_detail> records;
    data_filter::get_wchat_friend_records(account->get_target_db_path(), contactId, records, liveOnly);
    const wc_friend_detail contact = account->friend_detail_of(contactId);
    quelt::DecodeHelper::stCacheData session;
    if (account->cached_session(contact.usrName, session))
        records.push_back(cached_message(session.content));
    const std::string digest = md5Hex(contact.usrName);

    chat_page page(*file.device(), *account);
    const media_target media{key, mediaFolder, mediaSubFolder, exportMode};
    const QString partnerFace = html_text::escaped(contact.headImgUrl);
    for (const wc_msg_detail &msg : records)
        page.message(*this, msg, partnerFace, digest, media);
    if (records.empty())
        page.empty();
    return page.end(exportMode) && file.commit() && page.media_copied();
}

bool app_wchat::get_wchat_friend_msg_unknown_html(std::string key, int, std::string path, bool liveOnly,
                                                  std::string mediaFolder, std::string mediaSubFolder,
                                                  bool exportMode)
{
    output_file file;
    const auto account = page_account(key, path, file);
    if (!account)
        return false;
    // Each message keeps the digest of its own contact, whose folder holds its media.
    std::vector<wc_msg_detail> records;
    std::vector<std::pair<size_t, std::string>> digests; // first record of each contact
    for (const wc_friend_detail &contact : account->list_unknown_contacts()) {
        digests.emplace_back(records.size(), md5Hex(contact.usrName));
        data_filter::get_wchat_friend_records(account->get_target_db_path(), contact.rcFriendId, records, liveOnly);
    }
    const std::vector<wc_lost_friend_msg> lost = account->list_lost_msgs();

    chat_page page(*file.device(), *account);
    const media_target media{key, mediaFolder, mediaSubFolder, exportMode};
    const QString partnerFace(DEFAULT_FACE);
    size_t contact = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        while (contact + 1 < digests.size() && digests[contact + 1].first <= i)
            ++contact;
        page.message(*this, records[i], partnerFace, digests[contact].second, media);
    }
    for (const wc_lost_friend_msg &msg : lost)
        page.lost(msg);
    if (records.empty() && lost.empty())
        page.empty();
    return page.end(exportMode) && file.commit() && page.media_copied();
}

bool app_wchat::wchat_get_lost_record_html(std::string key, int contactId, std::string path, bool)
{
    output_file file;
    const auto account = page_account(key, path, file);
    if (!account)
        return false;
    const auto found = account->lost_msgs_by_friend.find(contactId);
    const std::vector<wc_lost_friend_msg> lost =
        found == account->lost_msgs_by_friend.end() ? std::vector<wc_lost_friend_msg>() : found->second;

    chat_page page(*file.device(), *account);
    for (const wc_lost_friend_msg &msg : lost)
        page.lost(msg);
    if (lost.empty())
        page.empty();
    return page.end(false) && file.commit();
}

std::string app_wchat::msg_detail_get_media_path(const wc_msg_detail &msg, const std::string &digest,
                                                 const std::string &key, const std::string &copyFolder,
                                                 const std::string &linkFolder, bool exportMode, bool *copyFailed)
{
    if (msg.obtainWay != LIVE)
        return "";
    const std::string name = digest + "/" + std::to_string(msg.mesLocalId);
    switch (msg.type) {
    case TYPE_PICTURE:
        return msg_detail_get_media_key(key + "/Img/" + name + ".pic_thum", copyFolder, linkFolder, exportMode,
                                        copyFailed);
    case TYPE_VIDEO:
    case TYPE_VIDEO_OTHER:
        return msg_detail_get_media_key(key + "/Video/" + name + ".video_thum", copyFolder, linkFolder, exportMode,
                                        copyFailed);
    case TYPE_VOICE:
        return wchat_hosts::VOICE_PLACEHOLDER;
    default:
        return "";
    }
}

std::string app_wchat::msg_detail_get_media_key(const std::string &relativePath, const std::string &copyFolder,
                                                const std::string &linkFolder, bool exportMode, bool *copyFailed)
{
    const std::string fileID = file_id_of(relativePath);
    if (fileID.empty())
        return "";
    const std::string stored = report_channel::get_file_path(backup_dir, fileID, false);
    if (!exportMode)
        return stored;
    // An existing copy of the same bytes stays; the link stands whether or
    // not the copy worked. A file the backup does not hold is no failure.
    if (!stored.empty()) {
        const output_copy copy =
            copy_output_file(QString::fromStdString(stored), QString::fromStdString(copyFolder + "/" + fileID));
        if (copyFailed && (copy == output_copy::failed || copy == output_copy::other_file))
            *copyFailed = true;
    }
    return linkFolder.empty() ? fileID : linkFolder + "/" + fileID;
}

std::string app_wchat::file_id_of(const std::string &relativePath)
{
    std::lock_guard<std::mutex> guard(media_lock);
    if (!media_indexed) {
        media_index.reserve(file_map.size());
        for (const auto &file : file_map)
            media_index.emplace(file.second, file.first);
        media_indexed = true;
    }
    const auto found = media_index.find(relativePath);
    return found == media_index.end() ? "" : found->second;
}

} // namespace details
} // namespace commom
