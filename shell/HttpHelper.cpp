#include "HttpHelper.h"

#include <QDesktopServices>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>

#include "MD5.h"
#include "WorkingFolder.h"

const char *const HttpHelper::HOST = "http://redirect.loomfix.invalid";

namespace {

const char *const WINDOW_TITLE = "Quelt苹果Loomfix";
const int DIGEST_BYTES = 16;

} // namespace

HttpHelper::HttpHelper()
{
    init();
}

void HttpHelper::init()
{
    QSettings settings(WorkingFolder::file("Set.ini"), QSettings::IniFormat);
    settings.setIniCodec("GBK");
    const QString configured = settings.value("/Install/SetupName").toString();

    product = "loomfix";
    version = "3.9.1.1";
    setupName = configured.isEmpty() ? QString("%1%2").arg("Setup_", WINDOW_TITLE) : configured;
    machine = machineIdentifier();
    language = "zh-CN";
}

QString HttpHelper::machineIdentifier()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char *>(id.constData()), uint32_t(id.size()));
    unsigned char digest[DIGEST_BYTES];
    MD5Final(digest, &context);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), DIGEST_BYTES).toHex());
}

QString HttpHelper::address(const QString &pageWord) const
{
    // One pass over the five parameters: a parameter holding "%2" stays as it is.
    const QString pattern = QString(HOST) + "/redirect/ver1/%1/" + pageWord + "/%2/%3/%4?lang=%5";
    return pattern.arg(product, version, setupName, machine, language);
}

void HttpHelper::open(const QString &pageWord) const
{
    QDesktopServices::openUrl(QUrl(address(pageWord), QUrl::TolerantMode));
}

void HttpHelper::openQQ()
{
    open("qq");
}

void HttpHelper::openContact()
{
    open("contact");
}

void HttpHelper::openHelp()
{
    open("help");
}

void HttpHelper::openiTunes()
{
    open("help_itunes");
}

void HttpHelper::openWelcome()
{
    open("welcome");
}

QString HttpHelper::openUninstall() const
{
    return address("uninstall");
}
