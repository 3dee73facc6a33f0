// The QQ reader's chat pages: one conversation as a whole HTML page.
#include "app_mqq.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include "common/TimeText.h"
#include "report_channel.h"
#include "data_filter.h"
#include "html_text.h"
#include "output_file.h"
#include "mqq_hosts.h"
#include "mqq_sql.h"

namespace commom {
namespace details {

namespace {

const int KIND_TEXT = 0;
const int KIND_PICTURE = 1;
const int KIND_LINK = 7132;
const int KIND_LINK_OTHER = 7141;
const int KIND_RIGHT_MARKED = 7337;
const int FLAG_LEFT = 1;
const int FLAG_RIGHT = 0;

const char *const PAGE_HEAD =
    "<!DOCTYPE html>            <html lang=\"en\">            <head><meta charset=\"utf-8\">            "
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">            "
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">            "
    "<title></title>            <link href=\"css/bootstrap.css\" rel=\"stylesheet\">            "
    "<link href=\"css/style.css\" rel=\"stylesheet\">            "
    "<script src=\"js/jquery-1.11.3.min.js\"></script>            </head><body><div class=\"container\">";
const char *const LEFT_MARK = "<img class=\"icon-tir\" src=\"images/icon-tri0.png\">";
const char *const RIGHT_MARK = "<img class=\"icon-tir\" src=\"images/icon-tri1.png\">";
const char *const IMG_OPEN = "<img>";
const char *const IMG_CLOSE = "</img>";

// The page's time of a send time: |seconds + 8 h| taken as UTC.
QString page_time_text(double seconds)
{
    using quelt::common::TimeText;
    return QString::fromStdString(TimeText::ofMagnitude(seconds + TimeText::DISPLAY_OFFSET, TimeText::UTC));
}

// The send time of a record in seconds since 1970.
double send_time(const mqq_msg_detail &record)
{
    return record.deleted ? static_cast<double>(record.msgTime) : record.time;
}

// The fragments of a live picture message: its texts and "<img>" parts.
std::vector<std::string> picture_fragments(const std::string &content)
{
    std::vector<std::string> fragments;
    const QStringList parts = QString::fromStdString(content).split(IMG_CLOSE, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int open = part.indexOf(IMG_OPEN);
        if (open < 0) {
            fragments.push_back(part.toStdString());
            continue;
        }
        if (open > 0)
            fragments.push_back(part.left(open).toStdString());
        fragments.push_back(part.mid(open).toStdString());
    }
    return fragments;
}

// The "md5" names of a picture description, in its order.
std::vector<std::string> picture_names(const std::string &picUrl)
{
    std::vector<std::string> names;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(picUrl), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return names;
    for (const QJsonValue &element : document.array())
        if (element.isObject() && element.toObject().contains("md5"))
            names.push_back(element.toObject().value("md5").toString().toStdString());
    return names;
}

// The texts of all elements of a name, in document order.
QString element_texts(const QDomDocument &document, const QString &name)
{
    QString text;
    const QDomNodeList elements = document.elementsByTagName(name);
    for (int i = 0; i < elements.count(); ++i)
        text += elements.at(i).toElement().text();
    return text;
}

void write_text_box(const std::string &content, const char *mark, QTextStream &page)
{
    page << "<div class=\"chat-box\">" << "<p class=\"chat-cxt\">" << html_text::escaped(content) << "</p>" << mark;
}

void write_link_box(const std::string &content, QTextStream &page)
{
    QDomDocument document;
    if (!document.setContent(QString::fromStdString(content), false)) {
        write_text_box(content, RIGHT_MARK, page);
        return;
    }
    QString text = element_texts(document, "digest");
    if (document.elementsByTagName("digest").isEmpty())
        text = element_texts(document, "title");
    const QDomNodeList urls = document.elementsByTagName("url");
    const QString address = urls.isEmpty() ? QString() : urls.at(0).toElement().text();
    if (text.isEmpty()) {
        write_text_box(content, RIGHT_MARK, page);
        return;
    }
    page << "<div class=\"chat-box\">" << "<p class=\"chat-cxt\">";
    if (!address.isEmpty() && html_text::is_web_address(address))
        page << "<a href=\"" << address.toHtmlEscaped() << "\">" << text.toHtmlEscaped() << "</a>";
    else
        page << text.toHtmlEscaped();
    page << "</p>" << RIGHT_MARK;
}

// One bubble; group bubbles take their time, face and name from the group
// fields.
void write_bubble(const mqq_msg_detail &record, bool group, QTextStream &page)
{
    if (record.flag == FLAG_LEFT || record.flag == FLAG_RIGHT) {
        const bool left = record.flag == FLAG_LEFT;
        const double seconds = group || record.deleted ? static_cast<double>(record.msgTime) : record.time;
        page << "<div class=\"chat " << (left ? "leftside" : "rightside") << (record.deleted ? " delete" : "")
             << "\">";
        page << "<p class=\"chat-date\">" << page_time_text(seconds) << "</p>";
        page << "<ul class=\"chat-main\">";
        // A number of ours, safe as it is.
        const std::string sender = group ? std::to_string(record.senderUin) : record.senderUinText;
        page << "<li class=\"chat-face\"><img src=\"" << QString::fromStdString(mqq_hosts::user_avatar_url(sender))
             << "\" width=\"40\" height=\"40\"" << html_text::FACE_FALLBACK << "></li>";
        std::string name;
        if (group)
            name = record.nickName;
        else if (left)
            name = record.remarkName.empty() ? record.nickName : record.remarkName + "(" + record.nickName + ")";
        page << "<li><p class=\"chat-name\">" << html_text::escaped(name) << "</p>";
        if (record.msgType == KIND_PICTURE) {
            if (record.picUrl.empty())
                page << "<div class=\"chat-box chat-pic\"><p></p>";
            else
                page << "<div class=\"chat-box chat-pic\"><p>" << "<img src = \"" << html_text::escaped(record.picUrl)
                     << "\" width = \"110\" height=\"110\"></p>";
        } else if (record.msgType == KIND_LINK || record.msgType == KIND_LINK_OTHER) {
            write_link_box(record.content, page);
        } else if (record.msgType == KIND_RIGHT_MARKED) {
            write_text_box(record.content, RIGHT_MARK, page);
        } else {
            write_text_box(record.content, left ? LEFT_MARK : RIGHT_MARK, page);
        }
    }
    page << "</div></li></ul></div>";
}

} // namespace

struct app_mqq::page_request {
    std::string uin;
    long long conversation;
    bool group;
    bool exportMode;
    std::string path;
    QString folder; // the page's folder, absolute
    bool picture_copy_failed = false;
};

bool app_mqq::mqq_get_friend_record_html(std::string uin, long long friendId, std::string path, bool exportMode)
{
    return write_page({uin, friendId, false, exportMode, path, QString()});
}

bool app_mqq::mqq_get_group_record_html(std::string uin, long long groupId, std::string path, bool exportMode)
{
    return write_page({uin, groupId, true, exportMode, path, QString()});
}

bool app_mqq::write_page(const page_request &given)
{
    output_file file;
    if (!file.open(QString::fromStdString(given.path), QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const auto account = get_mqq_account_ptr(given.uin);
    if (!account || !QFileInfo(QString::fromStdString(account->db_path)).isFile())
        return file.commit();
    page_request request = given;
    request.folder = QFileInfo(QString::fromStdString(given.path)).absolutePath();
    const long long own = mqq_sql::number_of(given.uin);

    std::vector<mqq_msg_detail> records;
    std::vector<mqq_msg_detail> deleted;
    const auto &list = request.group ? account->groups : account->friends;
    const auto entry = list.find(request.conversation);
    if (entry != list.end() && !request.group && entry->second.count > 0) {
        data_filter::get_mqq_friend_records(account->db_path, own, request.conversation, records, account->db_wal_path);
        data_filter::get_mqq_friend_delete_records(account->fts_path, own, request.conversation, deleted,
                                                   account->fts_wal_path);
    }
    if (entry != list.end() && request.group) {
        if (entry->second.count > 0)
            data_filter::get_mqq_group_records(account->db_path, own, request.conversation, records, account->db_wal_path);
        if (entry->second.delete_count > 0)
            data_filter::get_mqq_group_delete_records(account->fts_path, own, request.conversation, deleted,
                                                      account->fts_wal_path);
    }
    records.insert(records.end(), deleted.begin(), deleted.end());
    if (!request.group)
        std::stable_sort(records.begin(), records.end(), [](const mqq_msg_detail &a, const mqq_msg_detail &b) {
            return send_time(a) < send_time(b);
        });

    QTextStream page(file.device());
    page.setCodec("utf8");
    page << PAGE_HEAD;
    if (records.empty())
        page << html_text::EMPTY_PAGE;
    else
        render_records(request, records, page);
    html_text::end_page(page);
    page.flush();
    // A page whose pictures are not all beside it is written, but not whole.
    return page.status() == QTextStream::Ok && file.commit() && !request.picture_copy_failed;
}

void app_mqq::render_records(page_request &request, std::vector<mqq_msg_detail> &records, QTextStream &page)
{
    for (mqq_msg_detail &record : records) {
        if (record.msgType == KIND_PICTURE && !record.deleted) {
            expand_picture(request, record, page);
            continue;
        }
        // A deleted picture keeps only its text.
        if (record.msgType == KIND_PICTURE)
            record.msgType = KIND_TEXT;
        if (request.group)
            mqq_group_record_to_html(record, page);
        else
            mqq_friend_record_to_html(record, page);
    }
}

void app_mqq::expand_picture(page_request &request, const mqq_msg_detail &record, QTextStream &page)
{
    const auto render = [&](const mqq_msg_detail &fragment) {
        if (request.group)
            mqq_group_record_to_html(fragment, page);
        else
            mqq_friend_record_to_html(fragment, page);
    };
    const std::vector<std::string> fragments = picture_fragments(record.content);
    if (fragments.empty()) {
        mqq_msg_detail text = record;
        text.msgType = KIND_TEXT;
        render(text);
        return;
    }
    const std::vector<std::string> names = picture_names(record.picUrl);
    size_t pictures = 0;
    for (const std::string &fragment : fragments) {
        mqq_msg_detail copy = record;
        if (fragment.find(IMG_OPEN) != std::string::npos || fragments.size() == 1) {
            copy.picUrl = pictures < names.size() ? picture_link(request, names[pictures]) : "";
            ++pictures;
        } else {
            copy.msgType = KIND_TEXT;
            copy.content = fragment;
        }
        render(copy);
    }
}

std::string app_mqq::picture_link(page_request &request, const std::string &md5)
{
    if (md5.empty())
        return "";
    QString name = QString::fromStdString(md5);
    const std::string fileID = get_mqq_img_path(name);
    if (fileID.empty())
        return "";
    const std::string local = report_channel::get_file_path(dir, fileID, false);
    if (local.empty())
        return "";
    if (!request.exportMode)
        return "file:///" + local;
    // An existing copy of the same bytes stays; a failed copy still leaves the link.
    const output_copy copy =
        copy_output_file(QString::fromStdString(local), request.folder + "/images/" + QString::fromStdString(fileID));
    if (copy == output_copy::failed || copy == output_copy::other_file)
        request.picture_copy_failed = true;
    return "images/" + fileID;
}

std::string app_mqq::get_mqq_img_path(QString &md5)
{
    const std::string name = md5.toStdString();
    for (const auto &file : file_map)
        if (file.second.find(name) != std::string::npos)
            return file.first;
    return "";
}

void app_mqq::mqq_friend_record_to_html(const mqq_msg_detail &record, QTextStream &page)
{
    write_bubble(record, false, page);
}

void app_mqq::mqq_group_record_to_html(const mqq_msg_detail &record, QTextStream &page)
{
    write_bubble(record, true, page);
}

} // namespace details
} // namespace commom
