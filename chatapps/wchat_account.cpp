#include "wchat_account.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <plist/plist.h>

#include "SwContract.h"
#include "common/FileSystemFacility.h"
#include "app.h"
#include "report_channel.h"
#include "data_filter.h"

namespace commom {
namespace details {

namespace {

const char *const BPLIST_MAGIC = "bplist00";
const size_t BPLIST_MAGIC_LENGTH = 8;
// The account's settings archive is a few KiB; a far larger one is not read.
const size_t MAX_ARCHIVE_BYTES = 16u << 20;
const char *const ARCHIVE_ARRAY = "array";
const char *const ARCHIVE_STRING = "string";
const int POSITION_USR_NAME = 1;
const int POSITION_NICK_NAME = 2;
const int POSITION_MOBILE_PHONE = 4;
const int POSITION_EXTRA_TEXT = 11;

const char *const WORK_FOLDER_TIME_FORMAT = "yyyyMMddhhmmss";
const char *const WORK_FOLDER_UNIQUE = "-XXXXXX";
const std::string SW_FAILED = "sw.exe failed: ";
const std::string SW_LINE_PREFIX = std::string(swcontract::PROGRAM) + ": ";
const int MAX_FAILURE_LENGTH = 500;
const std::string PROGRESS_FILE = std::string("/") + swcontract::TARGET_NAME + swcontract::PROGRESS_SUFFIX;
const std::string RESULT_DB_FILE = std::string("/") + swcontract::TARGET_NAME + swcontract::RESULT_SUFFIX;
const double PROGRESS_DONE = 100;
const double PERCENT = 100;
const std::chrono::milliseconds START_PAUSE(1000);
const std::chrono::milliseconds MISSING_FILE_PAUSE(10);
const std::chrono::milliseconds READ_PAUSE(50);
const std::chrono::milliseconds LOOP_PAUSE(10);

const char *const UNKNOWN_CONTACT_NAME = "未知联系人";
const char *const UNKNOWN_CONTACT_PINYIN = "weizhilianxiren";
const int UNKNOWN_CONTACT_ID = -1;

bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_file(const std::string &path)
{
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// The XML form of a binary property list; empty when it is none.
std::string plist_xml_of(const std::string &bytes)
{
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return "";
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (!xml)
        return "";
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

// Fills the identity fields from the "string" children of one archive array.
void read_archive_array(const QDomElement &array, wchat_account_info &info)
{
    int position = 0;
    for (QDomNode node = array.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != ARCHIVE_STRING)
            continue;
        const std::string text = element.text().toStdString();
        if (position == POSITION_USR_NAME)
            info.usrName = text;
        else if (position == POSITION_NICK_NAME)
            info.nickName = text;
        else if (position == POSITION_MOBILE_PHONE)
            info.mobilePhone = text;
        else if (position == POSITION_EXTRA_TEXT)
            info.extraText = text;
        if (starts_with(text, "http") && ends_with(text, "132")) {
            info.headImgUrl = text;
            return;
        }
        ++position;
    }
}

// Message counts come from a recovered database and may hold any value; their
// sum stops at the largest count.
int32_t counts_plus(int32_t count, int64_t more)
{
    const int64_t sum = count + more;
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// The contact row of the lists.
WchatDataItem contact_row(const wc_friend_detail &contact)
{
    WchatDataItem row;
    row.id = contact.rcFriendId;
    row.name = QString::fromStdString(contact.nickName);
    row.time = QString::fromStdString(contact.lastChatTimeText);
    row.count = QString::number(contact.chatNum);
    if (contact.rcChatNum != 0)
        row.count += "(" + QString::number(contact.rcChatNum) + ")";
    row.hasDeleted = contact.rcChatNum != 0;
    row.pinyin = QString::fromStdString(contact.fullPY);
    row.sign = QString::fromStdString(contact.sign);
    row.msgCount = contact.chatNum;
    return row;
}

// The one row of every message that belongs to no named contact. Its page
// shows the messages of the unknown contacts, live ones included, and the lost
// messages; the row counts them the same way.
WchatDataItem unknown_contact_row(int32_t messages, int32_t recovered)
{
    WchatDataItem row;
    row.id = UNKNOWN_CONTACT_ID;
    row.name = QString::fromUtf8(UNKNOWN_CONTACT_NAME);
    row.count = QString::number(messages);
    if (recovered != 0)
        row.count += "(" + QString::number(recovered) + ")";
    row.hasDeleted = recovered != 0;
    row.pinyin = UNKNOWN_CONTACT_PINYIN;
    row.msgCount = messages;
    return row;
}

// The cached message text as a chat page can take it.
std::string escaped_content(const std::string &content)
{
    QString text = QString::fromUtf8(content.data(), static_cast<int>(content.size()));
    text.replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;").remove('\n');
    return text.toStdString();
}

// Progress in percent as sw writes it; 0 for anything that is not a number.
double progress_value(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// The last line sw wrote on its error output, without its program prefix,
// as a failure's reason: one short line of valid UTF-8.
std::string last_error_line(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    QString line = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
    if (line.startsWith(QString::fromStdString(SW_LINE_PREFIX)))
        line.remove(0, static_cast<int>(SW_LINE_PREFIX.size()));
    return line.left(MAX_FAILURE_LENGTH).toStdString();
}

} // namespace

wchat_account::wchat_account(std::string mmPath, std::string contactPath, std::string ftsPath,
                             wchat_account_info info, std::string key, std::string sessionDbPath,
                             std::map<std::string, std::string> sessionFiles)
    : mm_path(std::move(mmPath)), contact_path(std::move(contactPath)), fts_path(std::move(ftsPath)),
      session_db_path(std::move(sessionDbPath)), key(std::move(key)), info(std::move(info)),
      session_files(std::move(sessionFiles))
{
}

wchat_account::~wchat_account()
{
    std::lock_guard<std::mutex> guard(headimg_lock);
    for (std::thread &thread : headimg_threads)
        thread.join();
}

bool wchat_account::get_wchat_info(const std::string &archivePath, wchat_account_info &info)
{
    std::string bytes;
    if (!quelt::common::FileSystemFacility::readSmallFile(archivePath, MAX_ARCHIVE_BYTES, bytes))
        return false;
    if (bytes.compare(0, BPLIST_MAGIC_LENGTH, BPLIST_MAGIC) != 0)
        return false;
    const std::string xml = plist_xml_of(bytes);
    QDomDocument document;
    if (xml.empty() || !document.setContent(QByteArray::fromStdString(xml)))
        return false;
    for (QDomElement top = document.documentElement().firstChildElement(); !top.isNull();
         top = top.nextSiblingElement()) {
        for (QDomElement child = top.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            if (child.tagName() == ARCHIVE_ARRAY)
                read_archive_array(child, info);
    }
    return true;
}

std::string wchat_account::own_headimg_file_name(const wchat_account_info &info)
{
    const std::string &name = info.usrName;
    const bool safe = !name.empty() && name != "." && name != ".." &&
                      name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
    return safe ? name + ".png" : "";
}

void wchat_account::report(uint32_t type, double progress, const std::string &msg) const
{
    utils::singleton<report_channel>::instance_ptr()->despatch(OP_WCHAT, type, msg, key, progress);
}

void wchat_account::seek(double progressStart, double progressWidth)
{
    if (seek_done)
        return;
    report(TYPE_STARTED, progressStart);
    std::this_thread::sleep_for(START_PAUSE);
    const std::string temp = utils::singleton<report_channel>::instance_ptr()->temp_dir();
    if (temp.empty())
        return report(TYPE_ERROR, 0, "temp dir is empty");
    std::string failure = prepare_work_folder(temp);
    if (!failure.empty()) {
        work_dir.reset();
        return report(TYPE_ERROR, 0, failure);
    }
    const std::string folder = work_dir->path().toStdString();

    std::string reason;
    const int code = run_sw(folder, progressStart, progressWidth, reason);
    remove_copies();
    if (code == swcontract::RUN_CRASHED)
        failure = "sw.exe process crashes";
    else if (code == swcontract::RUN_NOT_STARTED)
        failure = "sw.exe process cannot be started";
    else if (code != swcontract::EXIT_DONE)
        failure = SW_FAILED + (reason.empty() ? "exit code " + std::to_string(code) : reason);
    // Lists read from a database sw did not finish would pass for an account
    // without contacts.
    const std::string resultDb = folder + RESULT_DB_FILE;
    if (failure.empty() && (!is_file(resultDb) || !data_filter::has_wchat_tables(resultDb)))
        failure = "sw.exe did not write target.sqlite.db";
    if (!failure.empty()) {
        work_dir.reset();
        return report(TYPE_ERROR, 0, failure);
    }
    target_db_path = resultDb;
    session();
    analyze();
    // What a finished run could not read (some of the chats) is the
    // account's step message.
    if (!reason.empty())
        report(TYPE_MESSAGE, 0, reason);
    report(TYPE_FINISHED, progressStart + progressWidth);
}

std::string wchat_account::prepare_work_folder(const std::string &temp)
{
    // Named by the time, and unique: scans of one backup may overlap.
    const QString parent = QString::fromStdString(temp);
    const QString name = QDateTime::currentDateTimeUtc().toString(WORK_FOLDER_TIME_FORMAT) + WORK_FOLDER_UNIQUE;
    QDir().mkpath(parent);
    work_dir = std::make_unique<QTemporaryDir>(parent + "/" + name);
    if (!work_dir->isValid() || !QFileInfo(work_dir->path()).isDir())
        return "target dir is not exist or mkdir fail";
    const QString work = work_dir->path();
    if (!is_file(mm_path))
        return "MM.sqlite is not exist";
    if (!QFile::copy(QString::fromStdString(mm_path), work + "/" + swcontract::MESSAGE_DB))
        return "copy MM.sqlite to target dir fail";
    if (is_file(contact_path))
        QFile::copy(QString::fromStdString(contact_path), work + "/" + swcontract::CONTACT_DB);
    if (is_file(fts_path))
        QFile::copy(QString::fromStdString(fts_path), work + "/" + swcontract::INDEX_DB);
    // Without its journal or log a copy taken while WeChat wrote would be
    // read with uncommitted pages; sw reads them, or refuses the copy.
    for (const auto &journal : journal_files)
        if (is_file(journal.second))
            QFile::copy(QString::fromStdString(journal.second), work + "/" + QString::fromStdString(journal.first));
    return "";
}

void wchat_account::remove_copies() const
{
    QDir work(work_dir->path());
    const QString result = QString::fromStdString(RESULT_DB_FILE).mid(1);
    for (const QString &name : work.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name != result)
            work.remove(name);
}

int wchat_account::run_sw(const std::string &folder, double progressStart, double progressWidth,
                          std::string &reason)
{
    const auto channel = utils::singleton<report_channel>::instance_ptr();
    const QString work = QString::fromStdString(folder);
    const unsigned threads = app::carve_threads(std::thread::hardware_concurrency());
    QProcess sw;
    sw.setProgram(QString::fromStdString(channel->get_bin_path()) + "/" + swcontract::PROGRAM);
    sw.setArguments({swcontract::OPTION_THREADS, QString::number(threads), swcontract::OPTION_INPUT, work,
                     swcontract::OPTION_OUTPUT, work, swcontract::OPTION_NAME, swcontract::TARGET_NAME});
    sw.setWorkingDirectory(QString::fromStdString(channel->temp_dir()));
    sw.setProcessChannelMode(QProcess::ForwardedOutputChannel);

    std::thread poller([this, file = folder + PROGRESS_FILE, progressStart, progressWidth,
                        scan = report_channel::reporting_scan()] {
        const report_channel::scan_scope scope(scan);
        get_seek_progress(file, progressStart, progressWidth);
    });
    sw.start(QIODevice::ReadOnly);
    int code = swcontract::RUN_NOT_STARTED;
    if (sw.waitForStarted(-1)) {
        sw.waitForFinished(-1);
        code = sw.exitStatus() == QProcess::CrashExit ? swcontract::RUN_CRASHED : sw.exitCode();
        reason = last_error_line(sw.readAllStandardError());
    }
    seek_done = true;
    poller.join();
    return code;
}

void wchat_account::get_seek_progress(std::string progressFile, double progressStart, double progressWidth)
{
    const QString path = QString::fromStdString(progressFile);
    while (!utils::singleton<report_channel>::instance_ptr()->exiting() && !seek_done) {
        if (!QFileInfo::exists(path)) {
            std::this_thread::sleep_for(MISSING_FILE_PAUSE);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return report(TYPE_ERROR, 0, "progress file open fail");
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        if (!text.isEmpty()) {
            const double percent = progress_value(text);
            report(TYPE_PROGRESS, progressStart + percent * progressWidth / PERCENT);
            utils::singleton<report_channel>::instance_ptr()->despatch(OP_WCHAT_PROGRESS, TYPE_PROGRESS, "", key,
                                                                       percent);
            if (percent == PROGRESS_DONE)
                return;
        }
        std::this_thread::sleep_for(READ_PAUSE);
        std::this_thread::sleep_for(LOOP_PAUSE);
    }
}

void wchat_account::session()
{
    // Decoded aside and put in place at once: a page may be written while the
    // scan thread decodes.
    std::map<std::string, quelt::DecodeHelper::stCacheData> decoded;
    for (const auto &file : session_files) {
        quelt::DecodeHelper::stCacheData record;
        if (!quelt::DecodeHelper::parseFile(file.first.c_str(), record)) {
            qDebug() << "DecodeHelper::parseFile ::error :: " << QString::fromStdString(file.first);
            continue;
        }
        record.content = escaped_content(record.content);
        if (!record.usrName.empty())
            decoded.emplace(record.usrName, std::move(record));
    }
    std::lock_guard<std::mutex> guard(lists_lock);
    sessions = std::move(decoded);
}

bool wchat_account::cached_session(const std::string &usrName, quelt::DecodeHelper::stCacheData &record) const
{
    std::lock_guard<std::mutex> guard(lists_lock);
    const auto found = sessions.find(usrName);
    if (found == sessions.end())
        return false;
    record = found->second;
    return true;
}

void wchat_account::analyze()
{
    std::map<int, wc_friend_detail> details;
    data_filter::get_wchat_allfriends(target_db_path, details);
    {
        std::lock_guard<std::mutex> guard(details_lock);
        friend_details = std::move(details);
    }
    std::vector<wc_friend_detail> contacts;
    contacts.reserve(friend_details.size());
    {
        std::lock_guard<std::mutex> guard(lists_lock);
        for (const auto &entry : friend_details) {
            contacts.push_back(entry.second);
            if (sessions.count(entry.second.usrName)) {
                contacts.back().chatNum = counts_plus(contacts.back().chatNum, 1);
                contacts.back().rcChatNum = counts_plus(contacts.back().rcChatNum, 1);
            }
        }
    }
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const wc_friend_detail &a, const wc_friend_detail &b) { return a.chatNum > b.chatNum; });
    // Built aside and put in place at once: the user-interface thread copies
    // the lists while the scan thread builds them.
    std::vector<WchatDataItem> friendRows, officialRows, roomRows;
    std::vector<wc_friend_detail> unknownContacts;
    for (const auto &contact : contacts) {
        if (starts_with(contact.nickName, swcontract::UNKNOWN_CONTACT_PREFIX))
            unknownContacts.push_back(contact);
        else if (starts_with(contact.usrName, swcontract::OFFICIAL_PREFIX))
            officialRows.push_back(contact_row(contact));
        else if (ends_with(contact.usrName, swcontract::CHAT_ROOM_SUFFIX))
            roomRows.push_back(contact_row(contact));
        else
            friendRows.push_back(contact_row(contact));
    }
    std::vector<wc_lost_friend_msg> lost;
    data_filter::get_wchat_lostfriendmsgs(target_db_path, lost);
    if (!lost.empty() || !unknownContacts.empty()) {
        // The page of the unknown contacts adds no session-cache message, so
        // their counts are taken as the database holds them.
        int32_t messages = counts_plus(0, static_cast<int64_t>(lost.size()));
        int32_t recovered = messages;
        for (const auto &contact : unknownContacts) {
            const wc_friend_detail &stored = friend_details.at(contact.rcFriendId);
            messages = counts_plus(messages, stored.chatNum);
            recovered = counts_plus(recovered, stored.rcChatNum);
        }
        friendRows.push_back(unknown_contact_row(messages, recovered));
    }
    std::lock_guard<std::mutex> guard(lists_lock);
    friends = std::move(friendRows);
    ghs = std::move(officialRows);
    chatrooms = std::move(roomRows);
    unknown_contacts = std::move(unknownContacts);
    lost_msgs = std::move(lost);
}

std::string wchat_account::get_target_db_path() const
{
    return target_db_path;
}

void wchat_account::list_friends(std::vector<WchatDataItem> &items)
{
    std::lock_guard<std::mutex> guard(lists_lock);
    items = friends;
}

void wchat_account::list_chatrooms(std::vector<WchatDataItem> &items)
{
    std::lock_guard<std::mutex> guard(lists_lock);
    items = chatrooms;
}

void wchat_account::list_ghs(std::vector<WchatDataItem> &items)
{
    std::lock_guard<std::mutex> guard(lists_lock);
    items = ghs;
}

void wchat_account::list_unknowns(std::vector<WchatDataItem> &items)
{
    std::lock_guard<std::mutex> guard(lists_lock);
    items = unknowns;
}

std::vector<wc_friend_detail> wchat_account::list_unknown_contacts() const
{
    std::lock_guard<std::mutex> guard(lists_lock);
    return unknown_contacts;
}

std::vector<wc_lost_friend_msg> wchat_account::list_lost_msgs() const
{
    std::lock_guard<std::mutex> guard(lists_lock);
    return lost_msgs;
}

std::shared_ptr<wc_friend_detail> wchat_account::get_friend_detail(std::string usrName) const
{
    std::lock_guard<std::mutex> guard(details_lock);
    for (const auto &entry : friend_details)
        if (entry.second.usrName == usrName)
            return std::make_shared<wc_friend_detail>(entry.second);
    return nullptr;
}

wc_friend_detail wchat_account::friend_detail_of(int rcFriendId) const
{
    std::lock_guard<std::mutex> guard(details_lock);
    const auto found = friend_details.find(rcFriendId);
    return found == friend_details.end() ? wc_friend_detail() : found->second;
}

void wchat_account::get_all_headimg(std::string folder)
{
    std::map<int, wc_friend_detail> friends;
    {
        std::lock_guard<std::mutex> guard(details_lock);
        friends = friend_details;
    }
    std::lock_guard<std::mutex> guard(headimg_lock);
    headimg_threads.emplace_back(&wchat_account::download_headimgs, key, info, std::move(friends), std::move(folder));
}

} // namespace details
} // namespace commom
