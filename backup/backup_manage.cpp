#include "backup_manage.h"

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <utility>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "common/CommonLogger.h"
#include "common/FileSystemFacility.h"
#include "ImsDevice.h"
#include "ImsDeviceBackuper.h"
#include "common/Incident.h"
#include "backup.h"

namespace commom {
namespace details {

namespace {

// A folder to remove is tried this often, one try right after the other.
const int FOLDER_REMOVE_TRIES = 5;
// The wait between clearing a device's backup folder and starting its backup.
const std::chrono::seconds BACKUP_START_DELAY(2);

// A backup object for a folder key with its Info.plist detail; null when the
// folder holds no readable Info.plist.
std::shared_ptr<backup> open_backup(const std::string &key)
{
    auto detail = backup_manage::search_backup_details(key + "/Info.plist");
    if (!detail)
        return nullptr;
    auto opened = std::make_shared<backup>(key);
    opened->detail = std::move(detail);
    return opened;
}

// Removes a folder with everything in it: up to 5 tries, one right after the
// other; a folder that stays is left to the backuper.
void remove_folder(const std::string &path)
{
    for (int attempt = 0; attempt < FOLDER_REMOVE_TRIES; ++attempt) {
        const bool removed = QDir(QString::fromStdString(path)).removeRecursively();
        qDebug().noquote() << "removeRecursively:" << QString::fromStdString(path) << "--" << removed;
        if (removed)
            return;
    }
}

// Opens the backup log udid + ".log" in folder, or in the current folder when
// none is given; when that is unknown the log stays closed and drops every
// line.
void open_backup_log(quelt::common::CommonLogger &log, const std::string &udid, std::string folder)
{
    if (folder.empty()) {
        quelt::common::Incident incident;
        folder = quelt::common::FileSystemFacility::getCurrentDirectory(incident);
        if (!incident.succeeded())
            return;
    }
    log.open(folder + "/" + udid + ".log", quelt::common::CommonLogger::LogMode::NORMAL, true);
}

} // namespace

backup_manage::backup_manage() : channel_(utils::singleton<report_channel>::instance_ptr()) {}

void backup_manage::init(const std::vector<std::string> &roots, const std::string &temp)
{
    search_roots_ = roots;
    channel_->set_temp_dir(temp);
}

std::vector<std::string> backup_manage::search_roots() const
{
    return search_roots_;
}

void backup_manage::set_bin_path(const std::string &path)
{
    channel_->set_bin_path(path);
}

std::string backup_manage::get_bin_path() const
{
    return channel_->get_bin_path();
}

void backup_manage::set_log_dir(const std::string &path)
{
    log_dir_ = path;
}

std::string backup_manage::log_dir() const
{
    return log_dir_;
}

std::string backup_manage::get_file_path(const std::string &dir, const std::string &fileID, bool relative)
{
    return report_channel::get_file_path(dir, fileID, relative);
}

void backup_manage::despatch(uint32_t operation, uint32_t type, std::string msg, std::string key, double progress)
{
    channel_->despatch(operation, type, std::move(msg), std::move(key), progress);
}

report_channel &backup_manage::channel() const
{
    return *channel_;
}

backup_manage::backup_map backup_manage::search_all_backups(const std::string &root)
{
    backup_map found;
    const QDir folder(QString::fromStdString(root));
    if (!folder.exists())
        return found;
    const std::string own = folder.absolutePath().toStdString();
    if (auto opened = open_backup(own))
        found.emplace(own, std::move(opened));
    for (const QFileInfo &sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::DirsFirst)) {
        const std::string key = sub.filePath().toStdString();
        if (auto opened = open_backup(key))
            found.emplace(key, std::move(opened));
    }
    return found;
}

backup_manage::detail_map backup_manage::list_all_backup_details()
{
    std::vector<backup_map> found;
    for (const std::string &root : search_roots_)
        found.push_back(search_all_backups(root));
    detail_map details;
    std::lock_guard<std::mutex> guard(lock_);
    for (backup_map &one : found)
        backups_.insert(one.begin(), one.end());
    for (const auto &entry : backups_)
        details.emplace(entry.first, entry.second->detail);
    return details;
}

std::shared_ptr<backup> backup_manage::create(const std::string &folder)
{
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return nullptr;
    const std::string key = dir.absolutePath().toStdString();
    auto opened = open_backup(key);
    if (opened) {
        std::lock_guard<std::mutex> guard(lock_);
        backups_[key] = opened;
    }
    return opened;
}

std::shared_ptr<backup> backup_manage::get(const std::string &key)
{
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = backups_.find(key);
    return found == backups_.end() ? nullptr : found->second;
}

void backup_manage::reset(const std::string &key)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (backups_.erase(key) == 0)
            return;
        channel_->set_abort_flag(true);
        channel_->retire_scans();
    }
    create(key);
}

bool backup_manage::seek(const std::string &key, APP kind, std::string account)
{
    const auto found = get(key);
    if (!found)
        return false;
    channel_->set_abort_flag(false);
    return found->seek(kind, std::move(account));
}

void backup_manage::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    backups_.clear();
}

void backup_manage::refresh()
{
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto &entry : backups_)
            keys.push_back(entry.first);
    }
    backup_map reopened;
    for (const std::string &key : keys) {
        if (auto opened = open_backup(key))
            reopened.emplace(key, std::move(opened));
    }
    std::lock_guard<std::mutex> guard(lock_);
    backups_ = std::move(reopened);
}

void backup_manage::init_imsdevice(device_event_function callback, void *key)
{
    quelt::ims::ImsDevice::staticInitializer();
    quelt::ims::ImsDevice::registerDeviceEventCallback(std::move(callback), key);
}

void backup_manage::ims_list_devices(std::vector<phone_info> &devices)
{
    quelt::common::Incident incident;
    const std::set<std::string> udids = quelt::ims::ImsDevice::listDevices(incident);
    if (!incident.succeeded())
        return;
    for (const std::string &udid : udids) {
        incident.reset();
        const auto info = quelt::ims::ImsDevice::listDeviceInfo(udid, incident);
        if (!incident.succeeded()) {
            devices.push_back({udid, false, "", incident.toString(INCIDENT_SEPARATOR)});
            continue;
        }
        const auto name = info.find("DeviceName");
        devices.push_back({udid, true, name == info.end() ? "" : name->second, ""});
    }
}

std::shared_future<void> backup_manage::ims_backup(const std::string &udid, const std::string &root)
{
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    std::thread([this, udid, root, done = std::move(done)]() mutable {
        ims_backup_impl(udid, root);
        done.set_value();
    }).detach();
    return finished;
}

void backup_manage::ims_backup_impl(const std::string &udid, const std::string &root)
{
    using quelt::ims::ImsDeviceBackuper;
    // The udid names the folder removed below: nothing is touched for one
    // that could name another folder.
    if (!ImsDeviceBackuper::isSafeUdid(udid)) {
        despatch(OP_DEVICE_BACKUP, TYPE_ERROR, "udid[" + udid + "] invalid", "", 0);
        return;
    }
    remove_folder(root + "/" + udid);
    std::this_thread::sleep_for(BACKUP_START_DELAY);

    // Declared first, so that it outlives the backuper that writes to it.
    quelt::common::CommonLogger backup_log;
    auto backuper = std::make_shared<ImsDeviceBackuper>(udid, "backup", root);
    {
        std::lock_guard<std::mutex> guard(lock_);
        current_backuper_ = backuper;
    }
    backuper->registerProgressOverallCallback(
        [this](double percent) { despatch(OP_DEVICE_BACKUP, TYPE_PROGRESS, "", "", percent); });
    backuper->registerProgressReceiveFilesCallback([this](unsigned int received, unsigned int total) {
        if (const auto receive = channel_->receive_callback())
            receive(received, total);
    });
    open_backup_log(backup_log, udid, log_dir_);
    backuper->setLog(backup_log);

    quelt::common::Incident incident;
    backuper->backup(incident);
    const std::string outcome = incident.toString(INCIDENT_SEPARATOR);
    qDebug().noquote() << "imsDeviceBackuper :" << QString::fromStdString(outcome);
    {
        // A later backup may have taken the place meanwhile: it stays.
        std::lock_guard<std::mutex> guard(lock_);
        if (current_backuper_ == backuper)
            current_backuper_.reset();
    }
    if (incident.succeeded())
        despatch(OP_DEVICE_BACKUP, TYPE_FINISHED, "", "", 0);
    else
        despatch(OP_DEVICE_BACKUP, TYPE_ERROR, outcome, "", 0);
    backup_log.close();
}

void backup_manage::ims_backup_cancel()
{
    // Cancelled under the lock: no other thread ever owns the backuper, so it
    // ends on its own thread, before its log.
    std::lock_guard<std::mutex> guard(lock_);
    if (current_backuper_)
        current_backuper_->cancel();
}

std::shared_ptr<quelt::ims::ImsDeviceBackuper> backup_manage::current_backuper() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return current_backuper_;
}

} // namespace details
} // namespace commom
