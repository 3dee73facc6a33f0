#ifndef LOOMFIX_TESTS_LOOPBACKHTTP_H
#define LOOMFIX_TESTS_LOOPBACKHTTP_H

#include <QByteArray>
#include <QThread>

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ScopedApplicationProxy.h"

class QTcpSocket;

namespace testsupport {

// An HTTP server on 127.0.0.1, running on its own thread, that Qt reaches as
// the application's proxy: every http:// address of the process, whatever
// its host, is answered here from the routes the test sets. An address
// without a route gets 404.
class LoopbackHttp : public QThread {
public:
    struct Route {
        QByteArray body;
        int delayMs = 0;      // answer after this long
        bool silent = false;  // never answer
    };

    LoopbackHttp();
    ~LoopbackHttp() override;

    void route(const std::string &url, const QByteArray &body, int delayMs = 0);
    void silence(const std::string &url);
    void clear();
    // The absolute addresses requested so far, in order.
    std::vector<std::string> requests() const;

protected:
    void run() override;

private:
    void answer(QTcpSocket *socket, const QByteArray &request);

    mutable std::mutex lock_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::promise<quint16> port_;
    std::optional<ScopedApplicationProxy> proxy_; // how Qt reaches the server while it runs
};

// The one server of the test program, made with the Qt application.
LoopbackHttp &loopback();

// A small PNG of one colour, as the picture services answer.
QByteArray pngBytes(unsigned rgb);

} // namespace testsupport

#endif
