#include "LoopbackHttp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QImage>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace testsupport {

namespace {
const char *const HEADER_END = "\r\n\r\n";
const int PICTURE_SIDE = 4;
}

LoopbackHttp::LoopbackHttp()
{
    std::future<quint16> port = port_.get_future();
    start();
    proxy_.emplace(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port.get()));
}

LoopbackHttp::~LoopbackHttp()
{
    proxy_.reset();
    quit();
    wait();
}

void LoopbackHttp::route(const std::string &url, const QByteArray &body, int delayMs)
{
    std::lock_guard<std::mutex> guard(lock_);
    routes_[url] = Route{body, delayMs, false};
}

void LoopbackHttp::silence(const std::string &url)
{
    std::lock_guard<std::mutex> guard(lock_);
    routes_[url] = Route{QByteArray(), 0, true};
}

void LoopbackHttp::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    routes_.clear();
    requests_.clear();
}

std::vector<std::string> LoopbackHttp::requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void LoopbackHttp::run()
{
    std::map<QTcpSocket *, QByteArray> pending; // what each connection sent so far; outlives the sockets
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this, &server, &pending] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QObject::destroyed, [socket, &pending] { pending.erase(socket); });
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, &pending] {
                QByteArray &request = pending[socket];
                request += socket->readAll();
                if (request.contains(HEADER_END))
                    answer(socket, request);
            });
        }
    });
    port_.set_value(server.serverPort());
    exec();
}

void LoopbackHttp::answer(QTcpSocket *socket, const QByteArray &request)
{
    // "GET http://host/path?query HTTP/1.1": a proxy gets the whole address.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const std::string url = words.size() > 1 ? words[1].toStdString() : "";
    Route route;
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(url);
        const auto found = routes_.find(url);
        known = found != routes_.end();
        if (known)
            route = found->second;
    }
    if (route.silent)
        return;
    const QByteArray status = known ? "200 OK" : "404 Not Found";
    const QByteArray reply = "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(route.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + route.body;
    QTimer::singleShot(route.delayMs, socket, [socket, reply] {
        socket->write(reply);
        socket->disconnectFromHost();
    });
}

namespace {
// The Qt application every event loop of the readers needs, and the server.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "chat_tests";
        static char *argv[] = {name, nullptr};
        // The account lists show local times: the tests read them in UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        application_ = new QCoreApplication(argc, argv);
        server_ = new LoopbackHttp;
    }
    void TearDown() override
    {
        delete server_;
        delete application_;
    }
    static LoopbackHttp *server_;

private:
    QCoreApplication *application_ = nullptr;
};
LoopbackHttp *QtEnvironment::server_ = nullptr;
::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

LoopbackHttp &loopback()
{
    return *QtEnvironment::server_;
}

QByteArray pngBytes(unsigned rgb)
{
    QImage image(PICTURE_SIDE, PICTURE_SIDE, QImage::Format_RGB32);
    image.fill(rgb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace testsupport
