// The QQ account's nicknames and avatars, fetched over HTTP.
#include "mqq_account.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextCodec>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "report_channel.h"
#include "chat_http.h"
#include "mqq_hosts.h"

namespace commom {
namespace details {

namespace {

const int NICKNAME_WAIT_MS = 500;
const int AVATAR_WAIT_MS = 1000;
const int AVATARS_PER_REPORT = 20;
const int NICKNAME_INDEX = 6;
const char *const CALLBACK_HEAD = "portraitCallBack(";
const int CALLBACK_TAIL = 1; // the closing ")"

std::shared_ptr<report_channel> channel()
{
    return utils::singleton<report_channel>::instance_ptr();
}

bool make_folder(const QString &path)
{
    return QDir(path).exists() || QDir().mkdir(path);
}

void report_headimg(uint32_t operation, uint32_t type, const std::string &msg, const std::string &uin)
{
    channel()->despatch(operation, type, msg, uin, 0);
}

} // namespace

std::string mqq_account::portrait_query(QNetworkAccessManager &network, const std::string &number)
{
    const std::string url = mqq_hosts::portrait_url(number);
    QEventLoop loop;
    const auto reply = chat_http::fetch(network, loop, url, NICKNAME_WAIT_MS);
    if (!reply) {
        report(TYPE_ERROR, url + "------time out");
        return "";
    }
    if (reply->error() != QNetworkReply::NoError) {
        report(TYPE_ERROR, reply->errorString().toStdString());
        return "";
    }
    QTextCodec *codec = QTextCodec::codecForName("gb2312");
    const QByteArray body = reply->readAll();
    QString text = codec ? codec->toUnicode(body) : QString::fromLatin1(body);
    text = text.mid(static_cast<int>(std::strlen(CALLBACK_HEAD)));
    text.chop(CALLBACK_TAIL);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        report(TYPE_ERROR, error.errorString().toStdString());
        return "";
    }
    const QJsonObject object = document.object();
    const QString key = QString::fromStdString(number);
    if (!object.contains(key)) {
        report(TYPE_ERROR, text.toStdString() + "------not contain target");
        return "";
    }
    const QJsonValue name = object.value(key).toArray().at(NICKNAME_INDEX);
    if (name.isUndefined()) {
        report(TYPE_ERROR, text.toStdString() + "------array[6].isUndefined()");
        return "";
    }
    return name.toString().toStdString();
}

std::string mqq_account::get_nickname(std::string number)
{
    QNetworkAccessManager network;
    return portrait_query(network, number);
}

void mqq_account::get_all_nickname()
{
    if (friends.empty())
        return;
    QNetworkAccessManager network;
    for (auto &entry : friends) {
        entry.second.name = portrait_query(network, std::to_string(entry.first));
    }
}

std::shared_future<void> mqq_account::get_all_headimg(std::string folder)
{
    std::set<int64_t> friendIds;
    for (const auto &entry : friends)
        friendIds.insert(entry.first);
    std::set<int64_t> groupCodes;
    for (const auto &entry : groups)
        groupCodes.insert(entry.first);
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    std::thread([uin = uin, friendIds = std::move(friendIds), groupCodes = std::move(groupCodes),
                 folder = std::move(folder), done = std::move(done)]() mutable {
        download_headimgs(uin, std::move(friendIds), std::move(groupCodes), std::move(folder));
        done.set_value();
    }).detach();
    return finished;
}

namespace {

// Fetches the avatars of one list into folder, one request at a time,
// reporting after every AVATARS_PER_REPORT answered requests.
void download_list(QNetworkAccessManager &network, QEventLoop &loop, const std::set<int64_t> &numbers,
                   std::string (*url_of)(const std::string &), const QString &folder, int &answered,
                   const std::string &uin)
{
    for (const int64_t number : numbers) {
        if (channel()->exiting())
            return;
        const std::string text = std::to_string(number);
        const auto reply = chat_http::fetch(network, loop, url_of(text), AVATAR_WAIT_MS);
        if (!reply)
            continue;
        if (reply->error() == QNetworkReply::NoError)
            chat_http::save_image(*reply, folder + "/" + QString::fromStdString(text) + ".png");
        if (++answered % AVATARS_PER_REPORT == 0)
            report_headimg(OP_MQQ_FRIEND_HEADIMG, TYPE_FINISHED, "", uin);
    }
}

} // namespace

void mqq_account::download_headimgs(std::string uin, std::set<int64_t> friendIds, std::set<int64_t> groupCodes,
                                    std::string folder)
{
    const QString root = QString::fromStdString(folder);
    if (!QDir(root).exists()) {
        report_headimg(OP_MQQ_FRIEND_HEADIMG, TYPE_ERROR, "path is not exists", uin);
        return;
    }
    const QString account = root + "/" + QString::fromStdString(uin);
    if (!make_folder(account)) {
        report_headimg(OP_MQQ_FRIEND_HEADIMG, TYPE_ERROR, "make dir fail", uin);
        return;
    }
    QNetworkAccessManager network;
    QEventLoop loop;
    if (!uin.empty()) {
        const auto reply = chat_http::fetch(network, loop, mqq_hosts::user_avatar_url(uin), AVATAR_WAIT_MS);
        if (reply && reply->error() == QNetworkReply::NoError) {
            chat_http::save_image(*reply, account + "/" + QString::fromStdString(uin) + ".png");
            report_headimg(OP_MQQ_HEADIMG, TYPE_FINISHED, "", uin);
        }
    }
    int answered = 0;
    const QString friendFolder = account + "/friend";
    if (make_folder(friendFolder))
        download_list(network, loop, friendIds, &mqq_hosts::user_avatar_url, friendFolder, answered, uin);
    else
        report_headimg(OP_MQQ_FRIEND_HEADIMG, TYPE_MESSAGE, "make friend dir fail", uin);
    const QString groupFolder = account + "/group";
    if (make_folder(groupFolder))
        download_list(network, loop, groupCodes, &mqq_hosts::group_avatar_url, groupFolder, answered, uin);
    else
        report_headimg(OP_MQQ_FRIEND_HEADIMG, TYPE_MESSAGE, "make group dir fail", uin);
    report_headimg(OP_MQQ_FRIEND_HEADIMG, TYPE_FINISHED, "", uin);
}

} // namespace details
} // namespace commom
