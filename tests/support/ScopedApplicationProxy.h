#ifndef LOOMFIX_TESTS_SCOPEDAPPLICATIONPROXY_H
#define LOOMFIX_TESTS_SCOPEDAPPLICATIONPROXY_H

#include <QNetworkProxy>

namespace testsupport {

// Makes a proxy the Qt application's for the object's lifetime.
class ScopedApplicationProxy {
public:
    explicit ScopedApplicationProxy(const QNetworkProxy &proxy) : saved_(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(proxy);
    }
    ~ScopedApplicationProxy() { QNetworkProxy::setApplicationProxy(saved_); }
    ScopedApplicationProxy(const ScopedApplicationProxy &) = delete;
    ScopedApplicationProxy &operator=(const ScopedApplicationProxy &) = delete;

private:
    const QNetworkProxy saved_;
};

// A proxy where nothing listens: requests to outside services fail at once
// instead of leaving the machine.
inline QNetworkProxy nowhereProxy()
{
    const quint16 CLOSED_PORT = 1;
    return QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", CLOSED_PORT);
}

} // namespace testsupport

#endif
