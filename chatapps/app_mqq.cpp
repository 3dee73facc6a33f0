#include "app_mqq.h"

#include <QFileInfo>

#include <cstring>
#include <map>
#include <vector>

#include "backup_domains.h"
#include "manifest_rows.h"
#include "mqq_sql.h"
#include "reader_database.h"
#include "report_channel.h"

namespace commom {
namespace details {

namespace {
// The pictures, then the accounts.
const int MQQ_STEPS = 2;
const int STEP_PHOTOS = 0;
const int STEP_ACCOUNTS = 1;
const char *const PICTURE_SUFFIXES[] = {".JPG", ".PNG", ".GIF", ".JPEG"};
const char *const ACCOUNT_DB = "QQ.DB";
const char *const INDEX_DB = "FTSMSG.DB";
// The table of an account's database that lists its conversations.
const char *const ACCOUNT_TABLE = "tb_c2cTables";
// Documents/contents/<number>/QQ.db
const size_t ACCOUNT_FOLDER_HEAD = std::strlen("Documents/contents/");
const size_t ACCOUNT_DB_TAIL = std::strlen("/QQ.db");

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string upper(const std::string &text)
{
    return QString::fromStdString(text).toUpper().toStdString();
}

bool is_picture(const std::string &relativePath)
{
    const std::string name = upper(relativePath);
    for (const char *suffix : PICTURE_SUFFIXES)
        if (ends_with(name, suffix))
            return true;
    return false;
}

bool is_file(const std::string &path)
{
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// The text without its last `tail` and then its first `head` characters; a
// cut longer than the text leaves it as it is.
std::string account_number(std::string path)
{
    if (ACCOUNT_DB_TAIL <= path.size())
        path.erase(path.size() - ACCOUNT_DB_TAIL);
    if (ACCOUNT_FOLDER_HEAD <= path.size())
        path.erase(0, ACCOUNT_FOLDER_HEAD);
    return path;
}
} // namespace

app_mqq::app_mqq(std::string dir) : dir(std::move(dir)) {}

void app_mqq::seek(std::string)
{
    get_all_photos();
    get_all_mqqs();
}

int app_mqq::step_count()
{
    return MQQ_STEPS;
}

void app_mqq::get_all_photos()
{
    report_started(OP_MQQ_PHOTO, STEP_PHOTOS);
    for (const auto &file : file_map) {
        if (!is_picture(file.second))
            continue;
        const std::string path = report_channel::get_file_path(dir, file.first, false);
        if (is_file(path)) {
            const std::lock_guard<std::mutex> guard(data_lock);
            photos.emplace(file.second, path);
        }
    }
    report_finished(OP_MQQ_PHOTO, STEP_PHOTOS);
}

void app_mqq::get_all_mqqs()
{
    report_started(OP_MQQ, STEP_ACCOUNTS);
    std::map<std::string, std::string> indexes;
    // Each QQ.db path with its rows in fileID order, the paths in the order
    // of their first rows; where each path stands among them. The rows of
    // the databases' logs by the database's path.
    std::vector<std::pair<std::string, std::vector<std::string>>> databases;
    std::map<std::string, size_t> database_at;
    std::map<std::string, std::vector<std::string>> logs;
    for (const auto &file : file_map) {
        const std::string name = upper(file.second);
        if (ends_with(name, INDEX_DB)) {
            indexes.insert(file);
        } else if (ends_with(name, ACCOUNT_DB)) {
            const auto placed = database_at.emplace(file.second, databases.size());
            if (placed.second)
                databases.push_back({file.second, {}});
            databases[placed.first->second].second.push_back(file.first);
        } else if (ends_with(name, upper(std::string(ACCOUNT_DB) + LOG_SUFFIX)) ||
                   ends_with(name, upper(std::string(INDEX_DB) + LOG_SUFFIX))) {
            logs[file.second.substr(0, file.second.size() - std::strlen(LOG_SUFFIX))].push_back(file.first);
        }
    }
    for (const auto &database : databases) {
        const auto readable = [](const stored_database &stored) { return database_holds_table(stored, ACCOUNT_TABLE); };
        const stored_database db = stored_files(
            dir, choose_database(dir, DOMAIN_MQQ, database.first, database.second, logs[database.first], readable));
        stored_database fts;
        const size_t slash = database.first.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string folder = database.first.substr(0, slash + 1);
            for (const auto &index : indexes)
                if (index.second.compare(0, folder.size(), folder) == 0) {
                    const std::vector<std::string> &indexLogs = logs[index.second];
                    fts = stored_files(dir, {index.first, indexLogs.empty() ? std::string() : indexLogs.front()});
                    break;
                }
        }
        if (is_file(db.path))
            get_mqq_impl(database.first, db, fts);
    }
    report_finished(OP_MQQ, STEP_ACCOUNTS);
}

void app_mqq::get_mqq_impl(std::string relativePath, stored_database db, stored_database fts)
{
    // The number becomes a folder name of the avatar cache: only digits pass.
    const std::string uin = account_number(relativePath);
    if (!mqq_sql::all_digits(uin))
        return;
    auto account = std::make_shared<mqq_account>(uin, std::move(db), std::move(fts));
    account->seek_impl();
    // Listed once read: the account is only copied out afterwards.
    const std::lock_guard<std::mutex> guard(data_lock);
    accounts[uin] = account;
}

std::map<std::string, mqq_account_detail> app_mqq::list_mqq_accounts()
{
    std::map<std::string, mqq_account_detail> out;
    const std::lock_guard<std::mutex> guard(data_lock);
    for (const auto &account : accounts)
        out[account.first] = mqq_account_detail{account.second->uin, account.second->nickname};
    return out;
}

std::string app_mqq::get_mqq_db_path(std::string uin)
{
    const auto account = get_mqq_account_ptr(uin);
    return account ? account->db_path : std::string();
}

std::string app_mqq::get_mqq_fts_path(std::string uin)
{
    const auto account = get_mqq_account_ptr(uin);
    return account ? account->fts_path : std::string();
}

std::string app_mqq::get_mqq_db_log_path(std::string uin)
{
    const auto account = get_mqq_account_ptr(uin);
    return account ? account->db_wal_path : std::string();
}

std::string app_mqq::get_mqq_fts_log_path(std::string uin)
{
    const auto account = get_mqq_account_ptr(uin);
    return account ? account->fts_wal_path : std::string();
}

std::shared_ptr<mqq_account> app_mqq::get_mqq_account_ptr(std::string uin)
{
    const std::lock_guard<std::mutex> guard(data_lock);
    const auto found = accounts.find(uin);
    return found == accounts.end() ? nullptr : found->second;
}

} // namespace details
} // namespace commom
