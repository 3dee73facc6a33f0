#include "app_wchat.h"

#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <QString>

#include "backup_domains.h"
#include "manifest_rows.h"
#include "reader_database.h"
#include "report_channel.h"

namespace commom {
namespace details {

namespace {

using file_group = std::vector<std::pair<std::string, std::string>>; // (fileID, relative path)

// An account's files lie under "Documents/" and 32 hexadecimal digits.
const int ACCOUNT_KEY_LENGTH = 42;
const char *const EMPTY_ACCOUNT_KEY = "Documents/00000000000000000000000000000000";

// The files of an account, each at its own path in the account's folder: a
// file of the same name elsewhere (an old copy in a subfolder) is not the
// account's.
enum file_role { MAIN_DB, CONTACT_DB, FTS_DB, SESSION_DB, SETTINGS_ARCHIVE, FILE_ROLES };
struct account_file {
    file_role role;
    const char *path;  // after the account key
    const char *copy;  // a database's name in the work folder; its journals take it too
    const char *table; // GLOB of a table the database holds; null: the settings archive
};
const account_file ACCOUNT_FILES[] = {
    {MAIN_DB, "/DB/MM.sqlite", "MM.sqlite", "Chat_*"},
    {CONTACT_DB, "/DB/WCDB_Contact.sqlite", "WCDB_Contact.sqlite", "Friend"},
    {FTS_DB, "/fts/fts_message.db", "fts_message.db", "fts_username_id"},
    {SESSION_DB, "/session/session.db", nullptr, "SessionAbstract"},
    {SETTINGS_ARCHIVE, "/mmsetting.archive", nullptr, nullptr},
};
// Why an account folder makes no account, reported under its key.
const char *const MAIN_DB_MISSING = "MM.sqlite is not exist";
const char *const ARCHIVE_MISSING = "mmsetting.archive is not exist";
const char *const ARCHIVE_UNREADABLE = "mmsetting.archive read fail";
// What SQLite keeps beside a database: a copy is read with them.
const char *const JOURNAL_SUFFIXES[] = {"-wal", "-shm", "-journal"};
const char *const SESSION_CACHE = "session/data";
const char *const DROPPED_CACHE_SUFFIX = "000000";
const char *const PICTURE_SUFFIXES[] = {".PIC", ".PIC_HD", ".PIC_THUM"};
const char *const ATTACHMENT_SUFFIXES[] = {".aud", ".mp4", ".video_thum"};
// The pictures and then the attachments take the last two of the reader's steps.
const int PICTURE_STEP_FROM_END = 2;
const int ATTACHMENT_STEP_FROM_END = 1;

bool ends_with(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The first 42 UTF-16 code units of the relative path.
std::string account_key(const std::string &relativePath)
{
    return QString::fromStdString(relativePath).left(ACCOUNT_KEY_LENGTH).toStdString();
}

template <size_t N>
bool ends_with_any(const std::string &text, const char *const (&suffixes)[N])
{
    for (const char *suffix : suffixes)
        if (ends_with(text, suffix))
            return true;
    return false;
}

bool is_picture(const std::string &relativePath)
{
    return ends_with_any(QString::fromStdString(relativePath).toUpper().toStdString(), PICTURE_SUFFIXES);
}

// Whether the relative path is the account key, then path, then suffix.
bool is_account_path(const std::string &relativePath, const std::string &key, const char *path,
                     const char *suffix = "")
{
    const size_t pathLength = std::strlen(path);
    const size_t suffixLength = std::strlen(suffix);
    return relativePath.size() == key.size() + pathLength + suffixLength
        && relativePath.compare(0, key.size(), key) == 0 && relativePath.compare(key.size(), pathLength, path) == 0
        && relativePath.compare(key.size() + pathLength, suffixLength, suffix) == 0;
}

// The account file at the relative path, whose account key is key; null for
// any other file.
const account_file *account_file_of(const std::string &relativePath, const std::string &key)
{
    for (const account_file &file : ACCOUNT_FILES)
        if (is_account_path(relativePath, key, file.path))
            return &file;
    return nullptr;
}

// Whether a stored file of the account can be read in its role: a database
// read with its log, which the copies of journals name.
bool readable_as(const account_file &file, const std::string &storedPath,
                 const std::map<std::string, std::string> &journals)
{
    if (file.table) {
        const auto log = file.copy ? journals.find(file.copy + std::string(LOG_SUFFIX)) : journals.end();
        return database_holds_table({storedPath, log == journals.end() ? std::string() : log->second}, file.table);
    }
    wchat_account_info ignored;
    return wchat_account::get_wchat_info(storedPath, ignored);
}

// "MM.sqlite-wal" for the log of an account's MM.sqlite; empty for any other file.
std::string journal_copy_name(const std::string &relativePath, const std::string &key)
{
    for (const account_file &file : ACCOUNT_FILES)
        for (const char *suffix : JOURNAL_SUFFIXES)
            if (file.copy && is_account_path(relativePath, key, file.path, suffix))
                return std::string(file.copy) + suffix;
    return "";
}

} // namespace

app_wchat::app_wchat(std::string dir) : backup_dir(std::move(dir)) {}

void app_wchat::init_wchats()
{
    std::lock_guard<std::mutex> guard(accounts_lock);
    if (!accounts.empty())
        return;
    std::map<std::string, file_group> groups;
    std::map<std::string, file_group> caches;
    for (const auto &file : file_map) {
        const std::string key = account_key(file.second);
        if (account_file_of(file.second, key) || !journal_copy_name(file.second, key).empty())
            groups[key].push_back(file);
        else if (file.second.find(SESSION_CACHE) != std::string::npos)
            caches[key].push_back(file);
    }
    unreadable.clear();
    for (const auto &group : groups) {
        if (group.first == EMPTY_ACCOUNT_KEY)
            continue;
        std::string failure;
        if (auto account = make_account(group.first, group.second, caches[group.first], failure))
            accounts[group.first] = std::move(account);
        else
            unreadable[group.first] = failure;
    }
}

std::shared_ptr<wchat_account> app_wchat::make_account(const std::string &key, const file_group &files,
                                                       const file_group &cacheFiles, std::string &failure)
{
    std::array<std::vector<std::string>, FILE_ROLES> rows;
    std::map<std::string, std::string> journals;
    for (const auto &file : files) {
        const std::string journal = journal_copy_name(file.second, key);
        const std::string path = journal.empty() ? "" : report_channel::get_file_path(backup_dir, file.first, false);
        if (!path.empty())
            journals.emplace(journal, path);
        if (const account_file *role = account_file_of(file.second, key))
            rows[role->role].push_back(file.first);
    }
    std::array<std::string, FILE_ROLES> stored;
    for (const account_file &file : ACCOUNT_FILES) {
        if (rows[file.role].empty())
            continue;
        const std::string chosen =
            choose_file_row(backup_dir, DOMAIN_WCHAT, key + file.path, rows[file.role],
                            [&file, &journals](const std::string &storedPath) {
                                return readable_as(file, storedPath, journals);
                            });
        stored[file.role] = report_channel::get_file_path(backup_dir, chosen, false);
    }
    wchat_account_info info;
    // An account whose main database is listed but not stored is made all
    // the same: its run reports that the database is missing.
    if (rows[MAIN_DB].empty())
        failure = MAIN_DB_MISSING;
    else if (stored[SETTINGS_ARCHIVE].empty())
        failure = ARCHIVE_MISSING;
    else if (!wchat_account::get_wchat_info(stored[SETTINGS_ARCHIVE], info))
        failure = ARCHIVE_UNREADABLE;
    if (!failure.empty())
        return nullptr;
    std::map<std::string, std::string> sessionFiles;
    for (const auto &file : cacheFiles) {
        const std::string path = report_channel::get_file_path(backup_dir, file.first, false);
        if (!path.empty() && !ends_with(file.second, DROPPED_CACHE_SUFFIX))
            sessionFiles.emplace(path, file.second);
    }
    auto account = std::make_shared<wchat_account>(stored[MAIN_DB], stored[CONTACT_DB], stored[FTS_DB], info, key,
                                                   stored[SESSION_DB], std::move(sessionFiles));
    account->journal_files = std::move(journals);
    return account;
}

std::map<std::string, std::shared_ptr<wchat_account>> app_wchat::known_accounts()
{
    init_wchats();
    std::lock_guard<std::mutex> guard(accounts_lock);
    return accounts;
}

std::map<std::string, wchat_account_info> app_wchat::list_wchat_accounts()
{
    std::map<std::string, wchat_account_info> infos;
    for (const auto &account : known_accounts())
        infos.emplace(account.first, account.second->info);
    return infos;
}

int app_wchat::step_count()
{
    return static_cast<int>(known_accounts().size()) + 2;
}

void app_wchat::seek(std::string key)
{
    const auto known = known_accounts();
    report_unreadable(key);
    if (key.empty()) {
        int i = 0;
        for (const auto &account : known)
            account.second->seek(progress_start + i++ * progress_width, progress_width);
    } else if (const auto account = known.find(key); account != known.end()) {
        account->second->seek(progress_start, progress_width);
    }
    get_all_photos();
    get_all_attachments();
}

void app_wchat::report_unreadable(const std::string &key)
{
    std::map<std::string, std::string> failures;
    {
        std::lock_guard<std::mutex> guard(accounts_lock);
        failures = unreadable;
    }
    const auto channel = utils::singleton<report_channel>::instance_ptr();
    for (const auto &failure : failures) {
        if (key.empty() || key == failure.first)
            channel->despatch(OP_WCHAT, TYPE_ERROR, failure.second, failure.first, 0);
    }
}

std::string app_wchat::get_wchat_db_path(std::string key)
{
    const auto account = get_wchat_account_ptr(std::move(key));
    return account ? account->get_target_db_path() : "";
}

std::shared_ptr<wchat_account> app_wchat::get_wchat_account_ptr(std::string key)
{
    std::lock_guard<std::mutex> guard(accounts_lock);
    const auto account = accounts.find(key);
    return account == accounts.end() ? nullptr : account->second;
}

void app_wchat::get_all_photos()
{
    const int step = step_count() - PICTURE_STEP_FROM_END;
    report_started(OP_WCHAT_PHOTO, step);
    for (const auto &file : file_map) {
        if (!is_picture(file.second))
            continue;
        const std::string path = report_channel::get_file_path(backup_dir, file.first, false);
        if (!path.empty()) {
            const std::lock_guard<std::mutex> guard(data_lock);
            photos.emplace(file.second, path);
        }
    }
    report_finished(OP_WCHAT_PHOTO, step);
}

void app_wchat::get_all_attachments()
{
    const int step = step_count() - ATTACHMENT_STEP_FROM_END;
    report_started(OP_WCHAT_ATTACH, step);
    for (const auto &account : known_accounts()) {
        for (const auto &file : file_map) {
            if (file.second.compare(0, account.first.size(), account.first) != 0 ||
                !ends_with_any(file.second, ATTACHMENT_SUFFIXES))
                continue;
            const std::string path = report_channel::get_file_path(backup_dir, file.first, false);
            if (!path.empty()) {
                const std::lock_guard<std::mutex> guard(data_lock);
                attachments[account.first].emplace(file.second, path);
            }
        }
    }
    report_finished(OP_WCHAT_ATTACH, step);
}

} // namespace details
} // namespace commom
