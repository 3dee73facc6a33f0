// The WeChat account's head images, fetched over HTTP.
#include "wchat_account.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

#include "report_channel.h"
#include "chat_http.h"

namespace commom {
namespace details {

namespace {

const int HEADIMG_WAIT_MS = 1000;
const int HEADIMGS_PER_REPORT = 20;
const char *const CONTACT_HEADIMG_SIZE = "96";

std::shared_ptr<report_channel> channel()
{
    return utils::singleton<report_channel>::instance_ptr();
}

void report_headimg(uint32_t operation, uint32_t type, const std::string &msg, const std::string &key)
{
    channel()->despatch(operation, type, msg, key, 0);
}

bool stopped()
{
    return channel()->exiting() || channel()->abort_flag();
}

// A contact's stored address asks for one size; the pages show the 96-pixel one.
std::string contact_headimg_url(const std::string &stored)
{
    return stored.substr(0, stored.rfind('/') + 1) + CONTACT_HEADIMG_SIZE;
}

} // namespace

void wchat_account::download_headimgs(std::string key, wchat_account_info info,
                                      std::map<int, wc_friend_detail> friends, std::string folder)
{
    const QString root = QString::fromStdString(folder);
    if (folder.empty() || !QFileInfo(root).isDir()) {
        report_headimg(OP_WCHAT_FRIEND_HEADIMG, TYPE_ERROR, "path is not exists", key);
        return;
    }
    {
        QNetworkAccessManager network;
        QEventLoop loop;
        const std::string ownFile = own_headimg_file_name(info);
        if (!info.headImgUrl.empty() && !ownFile.empty()) {
            const auto reply = chat_http::fetch(network, loop, info.headImgUrl, HEADIMG_WAIT_MS);
            if (reply && reply->error() == QNetworkReply::NoError) {
                chat_http::save_image(*reply, root + "/" + QString::fromStdString(ownFile));
                report_headimg(OP_WCHAT_HEADIMG, TYPE_FINISHED, "", key);
            }
        }
        int answered = 0;
        for (const auto &entry : friends) {
            if (stopped())
                break;
            const std::string &stored = entry.second.headImgUrl;
            if (stored.find('/') == std::string::npos)
                continue;
            const auto reply = chat_http::fetch(network, loop, contact_headimg_url(stored), HEADIMG_WAIT_MS);
            if (!reply)
                continue;
            if (reply->error() == QNetworkReply::NoError)
                chat_http::save_image(*reply, root + "/" + QString::number(entry.first) + ".png");
            if (++answered % HEADIMGS_PER_REPORT == 0)
                report_headimg(OP_WCHAT_FRIEND_HEADIMG, TYPE_FINISHED, "", key);
        }
    }
    report_headimg(OP_WCHAT_FRIEND_HEADIMG, TYPE_FINISHED, "", key);
}

} // namespace details
} // namespace commom
