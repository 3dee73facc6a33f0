#ifndef LOOMFIX_CHATAPPS_APP_WCHAT_H
#define LOOMFIX_CHATAPPS_APP_WCHAT_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "app.h"
#include "chat_records.h"
#include "wchat_account.h"

class output_file;
class QTextStream;

namespace commom {
namespace details {

// Reader of the WeChat domain of a backup: finds the accounts among its files,
// runs each account's recovery during a scan and collects the WeChat pictures
// and attachments.
class app_wchat : public app {
public:
    explicit app_wchat(std::string dir);
    ~app_wchat() override = default;
    void seek(std::string key) override;
    // One step per account, one for the pictures, one for the attachments.
    int step_count() override;

    // Account discovery; fills accounts from the file map.
    void init_wchats();
    // Every account's identity by key; discovers the accounts when none is known.
    std::map<std::string, wchat_account_info> list_wchat_accounts();
    // The account's result database; empty for an unknown account.
    std::string get_wchat_db_path(std::string key);
    // Null for an unknown key; runs no discovery.
    std::shared_ptr<wchat_account> get_wchat_account_ptr(std::string key);
    // Lists the backup's WeChat pictures into photos, then every account's
    // voice and video files into attachments.
    void get_all_photos();
    void get_all_attachments();

    // Chat pages: each writes one conversation of the account as a whole
    // UTF-8 HTML page into path; false when the file cannot be written or the
    // key names no account (the file then stays empty). Media of an exported
    // page are copied into mediaFolder and linked under mediaSubFolder; a
    // page whose media could not all be copied is written, and false.
    bool get_wchat_friend_msg_html(std::string key, int contactId, std::string path, bool liveOnly,
                                   std::string mediaFolder, std::string mediaSubFolder, bool exportMode);
    // The aggregated unknown contact: every unnamed contact's messages, then
    // the account's lost messages. contactId is not used.
    bool get_wchat_friend_msg_unknown_html(std::string key, int contactId, std::string path, bool liveOnly,
                                           std::string mediaFolder, std::string mediaSubFolder, bool exportMode);
    // The lost messages held for one contact; flag has no effect.
    bool wchat_get_lost_record_html(std::string key, int contactId, std::string path, bool flag);

    // One bubble of a conversation; media is the message's reference from
    // msg_detail_get_media_path, number its place on the page from 1.
    static void msg_detail_to_html(const wc_msg_detail &msg, QTextStream &page, const std::string &media, int number,
                                   bool exportMode);
    // One bubble of a lost message, which has no media.
    static void lost_msg_detail_to_html(const wc_lost_friend_msg &msg, QTextStream &page);

    // The media reference of a message: the stored picture or video preview
    // (on screen its absolute path, in export mode the link to its copy), the
    // voice placeholder, or empty. digest names the conversation's folder.
    // An export copy that could not be made (another file holds its name, or
    // the copy failed) still gives the link and sets copyFailed when given.
    std::string msg_detail_get_media_path(const wc_msg_detail &msg, const std::string &digest,
                                          const std::string &key, const std::string &copyFolder,
                                          const std::string &linkFolder, bool exportMode,
                                          bool *copyFailed = nullptr);
    std::string msg_detail_get_media_key(const std::string &relativePath, const std::string &copyFolder,
                                         const std::string &linkFolder, bool exportMode,
                                         bool *copyFailed = nullptr);

    std::string backup_dir;
    // Guarded by accounts_lock.
    std::map<std::string, std::shared_ptr<wchat_account>> accounts;
    // Guarded by data_lock: photos, attachments.
    std::map<std::string, std::string> photos;
    std::map<std::string, std::map<std::string, std::string>> attachments;

private:
    // The accounts, discovered first when none is known. The user-interface
    // thread lists accounts while the scan thread may start discovering them.
    std::map<std::string, std::shared_ptr<wchat_account>> known_accounts();
    // One account from its group of files, each file read from the row that
    // choose_file_row picks of its rows; null with the failure to report when
    // no main database is listed or it has no readable settings archive. A
    // main database that is listed but not in the backup still makes the
    // account, whose run then reports it missing.
    std::shared_ptr<wchat_account> make_account(const std::string &key,
                                                const std::vector<std::pair<std::string, std::string>> &files,
                                                const std::vector<std::pair<std::string, std::string>> &cacheFiles,
                                                std::string &failure);
    // Reports each account folder that made no account (only key's, when
    // key is not empty) on the accounts' operation, under its key.
    void report_unreadable(const std::string &key);

    // Opens the page for writing (a file beside it until committed), then
    // finds the account of key; null when either fails, the page then empty
    // when only the account is unknown.
    std::shared_ptr<wchat_account> page_account(const std::string &key, const std::string &path, output_file &file);
    // The fileID of a relative path of the file map; empty when none.
    std::string file_id_of(const std::string &relativePath);

    std::mutex accounts_lock;
    // Guarded by accounts_lock: why each account folder of the latest
    // discovery made no account, by key.
    std::map<std::string, std::string> unreadable;
    // Relative path to fileID, made from the file map at the first lookup;
    // the map is complete once the manifest has been read.
    std::mutex media_lock;
    bool media_indexed = false;
    std::unordered_map<std::string, std::string> media_index;
};

} // namespace details
} // namespace commom

#endif
