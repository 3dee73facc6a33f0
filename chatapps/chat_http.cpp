#include "chat_http.h"

#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace chat_http {

std::unique_ptr<QNetworkReply> fetch(QNetworkAccessManager &network, QEventLoop &loop, const std::string &url,
                                     int waitMs)
{
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QString::fromStdString(url)))));
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::DirectConnection);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::DirectConnection);
    timer.start(waitMs);
    if (!reply->isFinished())
        loop.exec();
    if (reply->isFinished())
        return reply;
    QObject::disconnect(reply.get(), nullptr, &loop, nullptr);
    reply->abort();
    return nullptr;
}

void save_image(QNetworkReply &reply, const QString &path)
{
    QImage image;
    if (image.loadFromData(reply.readAll()))
        image.save(path, "PNG");
}

} // namespace chat_http
