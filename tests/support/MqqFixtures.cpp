#include "MqqFixtures.h"

#include <QTextCodec>

#include "mqq_hosts.h"

namespace testsupport {

QByteArray portraitReply(const std::string &number, const QString &name)
{
    const QString text = "portraitCallBack({\"" + QString::fromStdString(number) +
                         "\":[\"http://a/1\",0,0,0,0,0,\"" + name + "\",0]})";
    return QTextCodec::codecForName("gb2312")->fromUnicode(text);
}

void answerNickname(const std::string &number, const QString &name)
{
    loopback().route(mqq_hosts::portrait_url(number), portraitReply(number, name));
}

} // namespace testsupport
