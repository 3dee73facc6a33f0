// The reports of scans and device backups turned into typed signals, the
// results they announce copied into the result store, and the scans they come
// from. User-interface thread only.
#include <iostream>

#include "DBHolder.h"
#include "PhoneCommunication.h"
#include "ScanFailureReason.h"
#include "backup.h"
#include "backup_manage.h"

using namespace commom::details;
using commom::utils::singleton;

namespace {

// How the report of a result category's search is judged, beyond the plain
// rule (only its end counts; with results it is ready, without them empty).
enum StepRule : unsigned {
    PLAIN = 0,
    // Without the backup in the catalogue the report becomes nothing at all;
    // otherwise it is judged by what the store already holds.
    NEEDS_BACKUP = 1,
    // Judged on every report of the search, not only on its end; only the
    // end copies, the others would race the reader filling its results.
    EVERY_REPORT = 2,
    // Without results the report becomes nothing: the row animates until
    // the scan ends.
    SILENT_WHEN_EMPTY = 4,
    // Ready without results: the WeChat row opens its chooser even empty.
    READY_WHEN_EMPTY = 8,
};

// What the report of a result category's search becomes: its results copied
// into the result store, then categoryReady or categoryEmpty.
struct ScanStep {
    ResultCategory category;
    // Null for the WeChat categories: their accounts are listed when the
    // scan is entered.
    void (*copy)(backup &, DBHolder &);
    unsigned rules;

    bool has(StepRule rule) const { return (rules & rule) != 0; }
};

// clang-format off
const ScanStep SCAN_STEPS[] = {
    {ResultCategory::LOCAL_IMAGES, [](backup &b, DBHolder &s) { b.list_all_ithmbs(s.localImages); }, PLAIN},
    {ResultCategory::MESSAGE, [](backup &b, DBHolder &s) { b.list_all_message_items(s.messageItems); }, PLAIN},
    {ResultCategory::CONTACTS, [](backup &b, DBHolder &s) { b.list_all_contact(s.contactDetails); }, PLAIN},
    {ResultCategory::QQ, [](backup &b, DBHolder &s) { b.list_mqq_info(s.qqAccounts); }, NEEDS_BACKUP},
    {ResultCategory::WEIXIN, nullptr, READY_WHEN_EMPTY},
    {ResultCategory::NOTES, [](backup &b, DBHolder &s) { b.list_all_notes(s.notesItems); }, NEEDS_BACKUP},
    {ResultCategory::SAFARI, [](backup &b, DBHolder &s) { b.list_all_safari(s.safariItems); }, PLAIN},
    {ResultCategory::QQ_IMAGES, [](backup &b, DBHolder &s) { b.mqq_list_all_photos(s.qqImages); }, EVERY_REPORT},
    {ResultCategory::WEIXIN_IMAGES, [](backup &b, DBHolder &s) { b.wchat_list_all_photos(s.weixinImages); }, PLAIN},
    {ResultCategory::OTHER_IMAGES, [](backup &b, DBHolder &s) { b.list_all_otherphotos(s.otherImages); }, PLAIN},
    {ResultCategory::CALENDAR, [](backup &b, DBHolder &s) { b.list_all_calendar(s.calendarItems); }, SILENT_WHEN_EMPTY},
    {ResultCategory::REMINDERS, [](backup &b, DBHolder &s) { b.list_all_reminder(s.remindersItems); }, NEEDS_BACKUP},
    {ResultCategory::NOTES_ATTACH, [](backup &b, DBHolder &s) { b.list_all_notes_attach(s.notesAttachItems); },
     NEEDS_BACKUP},
    {ResultCategory::WEIXIN_ATTACH, nullptr, PLAIN},
};
// clang-format on

// The scan step of a report's operation; null for any other operation.
const ScanStep *scanStepOf(int operation)
{
    const CategoryInfo *info = categoryOfOperation(operation);
    if (!info)
        return nullptr;
    for (const ScanStep &step : SCAN_STEPS)
        if (step.category == info->category)
            return &step;
    return nullptr;
}

const int ANALYSIS_DONE = 100;
const double BACKUP_COMPLETE = 99.9;

} // namespace

void PhoneCommunication::despatch_callback_signal_impl(int operation, int type, double progress, std::string msg,
                                                       std::string key, quint64 scan)
{
    if (operation < 0 || operation > int(OP_LAST))
        return;
    // Queued before the user left the scan's backup.
    if (!singleton<backup_manage>::instance_ptr()->channel().is_current_scan(scan))
        return;
    // The message reader's step messages are worth seeing in a console: on
    // standard output, not the debug log.
    if (operation == OP_SMS && type != TYPE_STARTED && type != TYPE_FINISHED && type != TYPE_ERROR)
        std::cout << "warning: " << msg << std::endl;
    switch (operation) {
    case OP_SCAN:
        dispatchScan(type, progress, msg);
        return;
    case OP_DEVICE_BACKUP:
        dispatchDeviceBackup(type, progress);
        return;
    case OP_WCHAT_FRIEND_HEADIMG:
        emit weixinFriendImagesReady();
        return;
    case OP_MQQ_FRIEND_HEADIMG:
        emit qqFriendImagesReady();
        return;
    case OP_WCHAT_HEADIMG:
        emit weixinHeadImageReady(key);
        return;
    case OP_MQQ_HEADIMG:
        emit qqHeadImageReady(key);
        return;
    case OP_WCHAT_PROGRESS:
        emit weixinProgress(key, int(progress));
        return;
    default:
        dispatchCategory(operation, type, key);
    }
}

void PhoneCommunication::dispatchCategory(int operation, int type, const std::string &key)
{
    const ScanStep *step = scanStepOf(operation);
    if (!step)
        return;
    if (type == TYPE_STARTED)
        emit categoryStarted(step->category);
    if (type != TYPE_FINISHED && !step->has(EVERY_REPORT))
        return;
    const auto found = currentBackup();
    if (!found && step->has(NEEDS_BACKUP))
        return;
    if (found && step->copy && type == TYPE_FINISHED)
        step->copy(*found, results);
    if (step->has(READY_WHEN_EMPTY) || categoryInfo(step->category).count(results) != 0)
        emit categoryReady(step->category);
    else if (!step->has(SILENT_WHEN_EMPTY))
        emit categoryEmpty(step->category);
    // Each WeChat account reports the end of its analysis under its key.
    if (operation == OP_WCHAT && type == TYPE_FINISHED)
        emit weixinProgress(key, ANALYSIS_DONE);
}

void PhoneCommunication::dispatchScan(int type, double progress, const std::string &failure)
{
    switch (type) {
    case TYPE_PROGRESS:
        emit scanProgress(int(progress));
        break;
    case TYPE_STARTED:
        emit scanStarted();
        break;
    case TYPE_FINISHED:
        // Only the end of the scan under way shows its results.
        if (!showScanResults())
            return;
        if (!failure.empty())
            emit scanFailed(scanFailureReason(failure));
        emit scanFinished();
        break;
    default:
        break;
    }
}

void PhoneCommunication::dispatchDeviceBackup(int type, double progress)
{
    switch (type) {
    case TYPE_PROGRESS:
        // A cancelled backup's progress is not shown, nor any after its end.
        if (flow != FlowState::BackingUp)
            return;
        emit backupProgress(int(progress));
        if (progress > BACKUP_COMPLETE)
            emit backupComplete();
        if (progress > 0) {
            if (watchdogId > 0)
                killTimer(watchdogId);
            watchdogId = startTimer(watchdogInterval, Qt::CoarseTimer);
        }
        return;
    case TYPE_FINISHED: {
        if (!endDeviceBackup())
            return;
        const auto made =
            singleton<backup_manage>::instance_ptr()->create((dataFolder() + "/" + backupKey()).toStdString());
        // A backup that cannot be opened is no success: say so.
        if (made)
            scanRegistered(made->dir);
        else
            emit backup_fail();
        return;
    }
    case TYPE_ERROR:
        if (endDeviceBackup())
            emit backup_fail();
        return;
    default:
        return;
    }
}

void PhoneCommunication::scanRegistered(const std::string &folder)
{
    emit updateBackupList();
    enterResults(folder);
}

bool PhoneCommunication::enterResults(const std::string &folder)
{
    if (flow != FlowState::Idle)
        return false;
    // Listed before the scan thread starts, so that the listing never runs
    // beside it; its reports are queued, and each finds the key set here.
    list_wchat_accounts(folder);
    seek_backup(folder);
    setBackupKey(QString::fromStdString(folder));
    emit resultsEntered();
    return true;
}

bool PhoneCommunication::seek_backup(const std::string &folder)
{
    if (!moveFlow({FlowState::Idle}, FlowState::Scanning))
        return false;
    singleton<backup_manage>::instance_ptr()->seek(folder, APP_ALL, "");
    return true;
}

void PhoneCommunication::list_wchat_accounts(const std::string &key)
{
    const auto found = singleton<backup_manage>::instance_ptr()->get(key);
    if (!found)
        return;
    found->list_wchat_info(results.weixinAccounts);
    emit weixinAccountsListed();
}

bool PhoneCommunication::scan_target_backup(const std::string &folder)
{
    const auto made = singleton<backup_manage>::instance_ptr()->create(folder);
    if (made)
        scanRegistered(made->dir);
    return made != nullptr;
}
