#include "backup_manage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <plist/plist.h>

#include "common/CommonLogger.h"
#include "common/FileSystemFacility.h"
#include "ImsDevice.h"
#include "ImsDeviceBackuper.h"
#include "common/Incident.h"
#include "common/TimeText.h"
#include "backup.h"

namespace commom {
namespace details {

namespace {

// A folder to remove is tried this often, one try right after the other.
const int FOLDER_REMOVE_TRIES = 5;
// The wait between clearing a device's backup folder and starting its backup.
const std::chrono::seconds BACKUP_START_DELAY(2);

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// One "%d" of the date pattern: blanks, an optional sign, digits. At most
// nine digits, so that no later arithmetic on the value can overflow.
bool scan_number(const char *&p, int &value)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-' || *p == '+' ? *p++ == '-' : false;
    int digits = 0;
    long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && digits < 10; ++p, ++digits)
        magnitude = magnitude * 10 + (*p - '0');
    if (digits == 0 || digits > 9)
        return false;
    value = int(negative ? -magnitude : magnitude);
    return true;
}

// Reads year-month-day hour:minute:second with the pattern "%d-%d-%d %d:%d:%d"
// (a blank in the pattern stands for any number of blanks).
bool scan_date(const std::string &text, int (&fields)[6])
{
    const char *p = text.c_str();
    const char separators[] = {'-', '-', ' ', ':', ':'};
    for (int i = 0; i < 6; ++i) {
        if (!scan_number(p, fields[i]))
            return false;
        if (i == 5)
            break;
        if (separators[i] == ' ') {
            while (std::isspace(static_cast<unsigned char>(*p)))
                ++p;
        } else if (*p++ != separators[i]) {
            return false;
        }
    }
    return true;
}

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Whether year, month, day, hour, minute and second name a real moment:
// mktime would roll a field that is out of range over into the next one.
bool is_calendar_date(const int (&f)[6])
{
    static const int DAYS_IN_MONTH[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (f[1] < 1 || f[1] > 12 || f[2] < 1)
        return false;
    const int days = DAYS_IN_MONTH[f[1] - 1] + (f[1] == 2 && is_leap_year(f[0]) ? 1 : 0);
    return f[2] <= days && f[3] >= 0 && f[3] <= 23 && f[4] >= 0 && f[4] <= 59 && f[5] >= 0 && f[5] <= 59;
}

// The plist date (UTC, "2017-03-01T08:30:00Z") as "%Y-%m-%d %H:%M:%S" eight
// hours later; the raw text when it is not such a date.
std::string display_date(const std::string &raw)
{
    const std::string text = qs(raw).replace(QRegularExpression("[A-Z]"), "  ").toStdString();
    int f[6];
    if (!scan_date(text, f) || !is_calendar_date(f))
        return raw;
    std::tm when{};
    when.tm_year = f[0] - 1900;
    when.tm_mon = f[1] - 1;
    when.tm_mday = f[2];
    when.tm_hour = f[3];
    when.tm_min = f[4];
    when.tm_sec = f[5];
    when.tm_isdst = 0;
    const time_t local = std::mktime(&when);
    if (local == time_t(-1))
        return raw;
    using quelt::common::TimeText;
    const std::string shown = TimeText::of(local + TimeText::DISPLAY_OFFSET, TimeText::LOCAL);
    return shown.empty() ? raw : shown;
}

// Walks the children of one element: a child whose text is one of the keys
// gives the next child's text to that key's field.
void read_keys(const QDomNode &parent, backup_detail &detail)
{
    const struct {
        const char *key;
        std::string backup_detail::*field;
    } keys[] = {
        {"Device Name", &backup_detail::device_name},
        {"Last Backup Date", &backup_detail::last_backup_date},
        {"Serial Number", &backup_detail::serial_number},
    };
    const QDomNodeList children = parent.childNodes();
    for (int i = 0; i < children.count();) {
        const QDomNode node = children.at(i);
        auto match = std::find_if(std::begin(keys), std::end(keys), [&](const auto &k) {
            return node.isElement() && node.toElement().text() == QLatin1String(k.key);
        });
        if (match == std::end(keys)) {
            ++i;
            continue;
        }
        detail.*(match->field) = children.at(i + 1).toElement().text().toStdString();
        i += 2;
    }
}

// The XML of a property list file: a binary list ("bplist00", as current
// backup software writes Info.plist) converted by libplist, an XML one read
// as UTF-8 text. Empty when a binary list does not decode.
QString plist_xml(const QByteArray &bytes)
{
    static const char BINARY_MAGIC[] = "bplist00";
    if (!bytes.startsWith(BINARY_MAGIC)) {
        QTextStream stream(bytes);
        stream.setCodec("UTF-8");
        return stream.readAll();
    }
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return QString();
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    const QString text = xml ? QString::fromUtf8(xml, int(length)) : QString();
    plist_to_xml_free(xml);
    return text;
}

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
        const bool removed = QDir(qs(path)).removeRecursively();
        qDebug().noquote() << "removeRecursively:" << qs(path) << "--" << removed;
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

void backup_manage::init(const std::vector<std::string> &roots, const std::string &temp)
{
    search_roots = roots;
    temp_dir = temp;
}

backup_manage::backup_map backup_manage::search_all_backups(const std::string &root)
{
    backup_map found;
    const QDir folder(qs(root));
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

std::shared_ptr<backup_detail> backup_manage::search_backup_details(const std::string &path)
{
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QDomDocument document;
    if (!document.setContent(plist_xml(file.readAll())))
        return nullptr;
    auto detail = std::make_shared<backup_detail>();
    const QDomNodeList levels = document.documentElement().childNodes();
    for (int i = 0; i < levels.count(); ++i) {
        if (levels.at(i).isElement())
            read_keys(levels.at(i), *detail);
    }
    if (!detail->last_backup_date.empty())
        detail->last_backup_date = display_date(detail->last_backup_date);
    else
        detail->last_backup_date =
            QFileInfo(file).lastModified().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    return detail;
}

backup_manage::detail_map backup_manage::list_all_backup_details()
{
    std::vector<backup_map> found;
    for (const std::string &root : search_roots)
        found.push_back(search_all_backups(root));
    detail_map details;
    std::lock_guard<std::mutex> guard(lock);
    for (backup_map &one : found)
        backups.insert(one.begin(), one.end());
    for (const auto &entry : backups)
        details.emplace(entry.first, entry.second->detail);
    return details;
}

std::shared_ptr<backup> backup_manage::create(const std::string &folder)
{
    const QDir dir(qs(folder));
    if (!dir.exists())
        return nullptr;
    const std::string key = dir.absolutePath().toStdString();
    auto opened = open_backup(key);
    if (opened) {
        std::lock_guard<std::mutex> guard(lock);
        backups[key] = opened;
    }
    return opened;
}

std::shared_ptr<backup> backup_manage::get(const std::string &key)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = backups.find(key);
    return found == backups.end() ? nullptr : found->second;
}

void backup_manage::reset(const std::string &key)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (backups.erase(key) == 0)
            return;
        abort_flag = true;
    }
    create(key);
}

bool backup_manage::seek(const std::string &key, APP kind, std::string account)
{
    const auto found = get(key);
    if (!found)
        return false;
    abort_flag = false;
    return found->seek(kind, std::move(account));
}

void backup_manage::refresh()
{
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &entry : backups)
            keys.push_back(entry.first);
    }
    backup_map reopened;
    for (const std::string &key : keys) {
        if (auto opened = open_backup(key))
            reopened.emplace(key, std::move(opened));
    }
    std::lock_guard<std::mutex> guard(lock);
    backups = std::move(reopened);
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

void backup_manage::ims_backup(const std::string &udid, const std::string &root)
{
    std::thread(&backup_manage::ims_backup_impl, this, udid, root).detach();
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
        std::lock_guard<std::mutex> guard(lock);
        current_backuper = backuper;
    }
    backuper->registerProgressOverallCallback(
        [this](double percent) { despatch(OP_DEVICE_BACKUP, TYPE_PROGRESS, "", "", percent); });
    backuper->registerProgressReceiveFilesCallback([this](unsigned int received, unsigned int total) {
        if (receive_callback)
            receive_callback(received, total);
    });
    open_backup_log(backup_log, udid, log_dir);
    backuper->setLog(backup_log);

    quelt::common::Incident incident;
    backuper->backup(incident);
    const std::string outcome = incident.toString(INCIDENT_SEPARATOR);
    qDebug().noquote() << "imsDeviceBackuper :" << qs(outcome);
    {
        // A later backup may have taken the place meanwhile: it stays.
        std::lock_guard<std::mutex> guard(lock);
        if (current_backuper == backuper)
            current_backuper.reset();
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
    std::lock_guard<std::mutex> guard(lock);
    if (current_backuper)
        current_backuper->cancel();
}

} // namespace details
} // namespace commom
