#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QTextCodec>
#include <QUrl>
#include <gtest/gtest.h>

#include "EventHandler.h"
#include "GlobalManager.h"
#include "HttpHelper.h"
#include "TavrinWindow.h"
#include "WorkingFolder.h"

// Takes the addresses handed to the desktop browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler("http", this, "take"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("http"); }
    QList<QUrl> urls;

public slots:
    void take(const QUrl &url) { urls.append(url); }
};

namespace {

// "Set.ini" of the working folder with that content in GBK; null: no file.
class SetIni {
public:
    explicit SetIni(const char *content)
    {
        QFile::remove(path());
        if (content == nullptr)
            return;
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(content)));
    }
    ~SetIni() { QFile::remove(path()); }

private:
    static QString path() { return WorkingFolder::file("Set.ini"); }
};

QString machineDigest()
{
    return QCryptographicHash::hash(QSysInfo::machineUniqueId(), QCryptographicHash::Md5).toHex();
}

TEST(SupportLink, CustomerServiceAddressCarriesTheSetupNameAndAMachineDigest)
{
    const struct {
        const char *ini;
        QString setupName;
    } cases[] = {{nullptr, "Setup_Quelt苹果Loomfix"},
                 {"[Install]\nOther=1\n", "Setup_Quelt苹果Loomfix"},
                 {"[Install]\nSetupName=\n", "Setup_Quelt苹果Loomfix"},
                 {"[Install]\nSetupName=苹果恢复_安装\n", "苹果恢复_安装"}};
    for (const auto &c : cases) {
        SetIni ini(c.ini);
        UrlCatcher catcher;
        HttpHelper links;
        links.openQQ();
        ASSERT_EQ(catcher.urls.size(), 1) << c.setupName.toStdString();
        const QUrl url = catcher.urls.first();
        EXPECT_EQ(url.scheme(), "http");
        EXPECT_EQ(url.host(), "redirect.loomfix.invalid");
        EXPECT_EQ(url.path(), "/redirect/ver1/loomfix/qq/3.9.1.1/" + c.setupName + "/" + machineDigest())
            << url.toString().toStdString();
        EXPECT_EQ(url.query(), "lang=zh-CN");
    }
}

TEST(SupportLink, IdentifierIsADigestNeverTheMachineId)
{
    const QString id = HttpHelper::machineIdentifier();
    EXPECT_EQ(id, machineDigest());
    EXPECT_EQ(id.size(), 32);
    const QByteArray raw = QSysInfo::machineUniqueId();
    if (!raw.isEmpty()) {
        EXPECT_FALSE(HttpHelper().address("qq").contains(QString::fromLatin1(raw)));
    }
}

TEST(SupportLink, OtherPagesShareTheAddressForm)
{
    SetIni ini(nullptr);
    HttpHelper links;
    EXPECT_EQ(links.openUninstall(), QString(HttpHelper::HOST) + "/redirect/ver1/loomfix/uninstall/3.9.1.1/" +
                                         "Setup_Quelt苹果Loomfix/" + machineDigest() + "?lang=zh-CN");
    UrlCatcher catcher;
    links.openHelp();
    links.openContact();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_TRUE(catcher.urls[0].path().startsWith("/redirect/ver1/loomfix/help/"));
    EXPECT_TRUE(catcher.urls[1].path().startsWith("/redirect/ver1/loomfix/contact/"));
}

TEST(SupportLink, EachSupportActionOpensItsLink)
{
    SetIni ini(nullptr);
    GlobalManager::Instance()->getHttpHelper().init();
    EventHandler *actions = GlobalManager::Instance()->getEventHandler();
    const struct {
        void (EventHandler::*action)();
        QString pageWord;
    } cases[] = {{&EventHandler::connectCustomer, "qq"},
                 {&EventHandler::connectMe, "contact"},
                 {&EventHandler::help, "help"}};
    for (const auto &c : cases) {
        UrlCatcher catcher;
        (actions->*c.action)();
        ASSERT_EQ(catcher.urls.size(), 1) << c.pageWord.toStdString();
        const QUrl url = catcher.urls.first();
        EXPECT_EQ(url.host(), "redirect.loomfix.invalid");
        EXPECT_EQ(url.path(), "/redirect/ver1/loomfix/" + c.pageWord + "/3.9.1.1/Setup_Quelt苹果Loomfix/" +
                                  machineDigest());
        EXPECT_EQ(url.query(), "lang=zh-CN");
    }
}

TEST(SupportLink, EveryCustomerServiceButtonOpensTheLink)
{
    SetIni ini(nullptr);
    GlobalManager::Instance()->getHttpHelper().init();
    TavrinWindow window;
    window.show();
    QList<QWidget *> places = {window.getToolPage(TavrinWindow::TOOL_STATUS)};
    for (int page : {TavrinWindow::PAGE_CONNECT, TavrinWindow::PAGE_BACKUP_LIST, TavrinWindow::PAGE_CONNECTED,
                     TavrinWindow::PAGE_TIP})
        places.append(window.getBottomPage(page));
    for (QWidget *place : places) {
        UrlCatcher catcher;
        int customerButtons = 0;
        for (QPushButton *button : place->findChildren<QPushButton *>()) {
            if (!button->styleSheet().contains("btn-foot-qq-01.png"))
                continue;
            ++customerButtons;
            EXPECT_FALSE(button->size().isEmpty());
            button->click();
        }
        EXPECT_EQ(customerButtons, 1) << place->metaObject()->className();
        ASSERT_EQ(catcher.urls.size(), 1) << place->metaObject()->className();
        EXPECT_TRUE(catcher.urls.first().path().startsWith("/redirect/ver1/loomfix/qq/"));
    }
}

} // namespace

#include "SupportLinkTest.moc"
