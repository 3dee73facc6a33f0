#ifndef LOOMFIX_CHATAPPS_CHAT_HTTP_H
#define LOOMFIX_CHATAPPS_CHAT_HTTP_H

#include <memory>
#include <string>

#include <QString>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// The bounded requests of the head-image and nickname downloads.
namespace chat_http {

// Sends a GET and waits for its reply at most waitMs. A reply that did not
// finish in time is aborted and cut from the loop, so that finishing late it
// cannot end the wait of a later request; it is then released and null is
// returned.
std::unique_ptr<QNetworkReply> fetch(QNetworkAccessManager &network, QEventLoop &loop, const std::string &url,
                                     int waitMs);

// Saves a reply's image as PNG; a body that is no image saves nothing.
void save_image(QNetworkReply &reply, const QString &path);

} // namespace chat_http

#endif
