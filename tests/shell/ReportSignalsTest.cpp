// What the controller makes of each report: the typed signals that the
// window and the result pages follow, with the result store as the scan left
// it and no backup under the key to copy from.
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include "GlobalManager.h"
#include "PhoneCommunication.h"
#include "ScopedBackupKey.h"
#include "despatch.h"

namespace {

using namespace commom::details;

DBHolder &store()
{
    return *GlobalManager::Instance()->getDBHolder();
}

// Every category, scan and account signal of the controller, as text.
class SignalLog {
public:
    explicit SignalLog(PhoneCommunication &controller)
    {
        const auto log = [this](const char *what) {
            return [this, what](ResultCategory category) {
                lines << QString("%1 %2").arg(what, QString::fromUtf8(categoryInfo(category).name));
            };
        };
        QObject::connect(&controller, &PhoneCommunication::categoryStarted, &context, log("started"));
        QObject::connect(&controller, &PhoneCommunication::categoryReady, &context, log("ready"));
        QObject::connect(&controller, &PhoneCommunication::categoryEmpty, &context, log("empty"));
        QObject::connect(&controller, &PhoneCommunication::weixinProgress, &context, [this](std::string key, int p) {
            lines << QString("progress %1 %2").arg(QString::fromStdString(key)).arg(p);
        });
        QObject::connect(&controller, &PhoneCommunication::scanProgress, &context,
                         [this](int p) { lines << QString("scan %1").arg(p); });
    }
    QStringList lines;

private:
    QObject context;
};

TEST(ReportSignals, EachReportBecomesWhatItsCategoryShows)
{
    const struct {
        int operation;
        int type;
        double progress;
        std::function<void()> found;
        QStringList shown;
    } cases[] = {
        {OP_SCAN, TYPE_PROGRESS, 45.6, [] {}, {"scan 45"}},
        {OP_CONTACT, TYPE_STARTED, 0, [] {}, {"started 联系人"}},
        {OP_CONTACT, TYPE_PROGRESS, 10, [] { store().contactDetails.resize(1); }, {}},
        {OP_CONTACT, TYPE_FINISHED, 20, [] { store().contactDetails.resize(1); }, {"ready 联系人"}},
        {OP_SAFARI, TYPE_FINISHED, 0, [] {}, {"empty Safari"}},
        // The calendar row animates until the scan ends.
        {OP_CALENDAR, TYPE_FINISHED, 0, [] {}, {}},
        // Without the backup nothing at all happens for these.
        {OP_NOTE, TYPE_FINISHED, 0, [] { store().notesItems.resize(1); }, {}},
        {OP_MQQ, TYPE_FINISHED, 0, [] { store().qqAccounts["1"]; }, {}},
        // The QQ pictures are judged on every report of their search.
        {OP_MQQ_PHOTO, TYPE_STARTED, 0, [] {}, {"started QQ图片", "empty QQ图片"}},
        {OP_MQQ_PHOTO, TYPE_PROGRESS, 5, [] { store().qqImages["k"] = "/p.png"; }, {"ready QQ图片"}},
        // The WeChat accounts were listed before the scan; each reports its end.
        {OP_WCHAT, TYPE_STARTED, 0, [] {}, {"started 微信"}},
        {OP_WCHAT, TYPE_FINISHED, 0, [] {}, {"ready 微信", "progress k1 100"}},
        {OP_WCHAT_PROGRESS, TYPE_PROGRESS, 37.9, [] {}, {"progress k1 37"}},
        {OP_WCHAT_ATTACH, TYPE_FINISHED, 0, [] {}, {"empty 微信附件"}},
        {OP_WCHAT_ATTACH, TYPE_FINISHED, 0, [] { store().weixinAccounts["k1"]; }, {"ready 微信附件"}},
        {OP_MANIFEST, TYPE_FINISHED, 0, [] {}, {}},
    };
    PhoneCommunication &controller = *PhoneCommunication::Instance();
    const testsupport::ScopedBackupKey key(controller, "/nonexistent/report-signals");
    for (const auto &c : cases) {
        store().clearData();
        c.found();
        SignalLog log(controller);
        controller.despatch_callback_signal_impl(c.operation, c.type, c.progress, "", "k1");
        EXPECT_EQ(log.lines, c.shown) << c.operation << " " << c.type;
    }
    store().clearData();
}

// A scan that could read nothing of its backup tells the user why in
// Chinese; a failure without a reason of its own is shown as reported.
TEST(ReportSignals, AFailedScanShowsTheReasonOfItsManifestsFailure)
{
    const QString missing = "备份中没有文件清单，备份不完整";
    const QString unreadable = "备份的文件清单无法读取，可能已损坏或已加密";
    const QString empty = "备份的文件清单中没有任何文件";
    const QString cut = "备份的文件清单不完整，只能读出其中一部分";
    const struct {
        const char *report;
        QString shown;
    } cases[] = {
        {"Manifest.mbdb not exsit", missing},
        {"Manifest.mbdb open fail", unreadable},
        {"Manifest.mbdb read fail", unreadable},
        {"Manifest.db open fail", unreadable},
        {"get tiny file map fail", unreadable},
        {"Manifest.mbdb empty", empty},
        {"Manifest.db empty", empty},
        {"Manifest.mbdb read in part", cut},
        {"get notes file map fail", "get notes file map fail"},
    };
    PhoneCommunication &controller = *PhoneCommunication::Instance();
    for (const auto &c : cases) {
        ASSERT_TRUE(controller.seek_backup("/nonexistent/failed-scan"));
        QSignalSpy failed(&controller, &PhoneCommunication::scanFailed);
        controller.despatch_callback_signal_impl(OP_SCAN, TYPE_FINISHED, 100, c.report, "");
        ASSERT_EQ(failed.count(), 1) << c.report;
        EXPECT_EQ(failed.front().front().toString(), c.shown) << c.report;
        controller.leaveResults();
    }
}

} // namespace
