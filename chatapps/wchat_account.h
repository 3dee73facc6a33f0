#ifndef LOOMFIX_CHATAPPS_WCHAT_ACCOUNT_H
#define LOOMFIX_CHATAPPS_WCHAT_ACCOUNT_H

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "DecodeHelper.h"
#include "chat_records.h"

namespace commom {
namespace details {

// One WeChat account of a backup. Its run copies the account's databases into
// a fresh work folder, has the external program sw restore the live and
// deleted records into a result database there, decodes the session cache and
// builds the contact lists. Every report names the account by its key.
class wchat_account {
public:
    wchat_account(std::string mmPath, std::string contactPath, std::string ftsPath, wchat_account_info info,
                  std::string key, std::string sessionDbPath, std::map<std::string, std::string> sessionFiles);
    ~wchat_account();
    wchat_account(const wchat_account &) = delete;
    wchat_account &operator=(const wchat_account &) = delete;

    // Reads the identity of a settings archive (a binary property list);
    // false when it cannot be read or its XML form does not parse.
    static bool get_wchat_info(const std::string &archivePath, wchat_account_info &info);
    // The file name of the account's own head image: the user name and
    // ".png"; empty unless the user name is one safe path component.
    static std::string own_headimg_file_name(const wchat_account_info &info);

    // The recovery run; once sw has returned, later calls do nothing.
    void seek(double progressStart, double progressWidth);
    // The poller: reports sw's progress file until it reads 100, sw has
    // returned or the application quits.
    void get_seek_progress(std::string progressFile, double progressStart, double progressWidth);
    // Decodes the session cache into sessions.
    void session();
    // Builds the contact lists from the result database and the sessions.
    void analyze();

    // The result database; empty until sw has written one.
    std::string get_target_db_path() const;
    void list_friends(std::vector<WchatDataItem> &items);
    void list_chatrooms(std::vector<WchatDataItem> &items);
    void list_ghs(std::vector<WchatDataItem> &items);
    void list_unknowns(std::vector<WchatDataItem> &items);
    // Copies of the contacts without a name and of the messages of no
    // contact, for the unknown contact's page.
    std::vector<wc_friend_detail> list_unknown_contacts() const;
    std::vector<wc_lost_friend_msg> list_lost_msgs() const;
    // A copy of the session cache's last message of a user name; false when
    // the cache holds none.
    bool cached_session(const std::string &usrName, quelt::DecodeHelper::stCacheData &record) const;
    // A copy of the first contact, by id, of that user name; null when none.
    std::shared_ptr<wc_friend_detail> get_friend_detail(std::string usrName) const;
    // A copy of the contact of that id; every field empty or 0 when none.
    wc_friend_detail friend_detail_of(int rcFriendId) const;
    // Downloads the owner's and every contact's head image into folder on a
    // thread of its own; returns at once. The destructor joins every thread
    // started so.
    void get_all_headimg(std::string folder);
    // The download thread's body; works only on its copies and reports on
    // OP_WCHAT_HEADIMG and OP_WCHAT_FRIEND_HEADIMG with key as detail.
    static void download_headimgs(std::string key, wchat_account_info info, std::map<int, wc_friend_detail> friends,
                                  std::string folder);

    std::map<int, wc_friend_detail> friend_details;
    std::map<int, std::vector<wc_lost_friend_msg>> lost_msgs_by_friend;
    // Guarded by lists_lock: friends, ghs, chatrooms, unknowns, sessions,
    // unknown_contacts, lost_msgs.
    std::vector<WchatDataItem> friends;
    std::vector<WchatDataItem> ghs;
    std::vector<WchatDataItem> chatrooms;
    std::vector<WchatDataItem> unknowns;
    std::map<std::string, quelt::DecodeHelper::stCacheData> sessions;
    std::vector<wc_friend_detail> unknown_contacts;
    std::vector<wc_lost_friend_msg> lost_msgs;
    std::string mm_path;
    std::string contact_path;
    std::string fts_path;
    std::string session_db_path;
    std::string key;
    std::string target_db_path;
    wchat_account_info info;
    std::map<std::string, std::string> session_files; // absolute path to relative path
    // The journals and logs the backup holds beside the databases: the name
    // of the copy in the work folder ("MM.sqlite-wal") to the stored file.
    std::map<std::string, std::string> journal_files;
    std::atomic<bool> seek_done{false};

private:
    void report(uint32_t type, double progress, const std::string &msg = "") const;
    // Creates a work folder of this run's own and copies the databases into
    // it; the text to report when that fails.
    std::string prepare_work_folder(const std::string &temp);
    // Runs sw on the work folder while the poller reports its progress; sw's
    // exit code, -1 when it crashed, -2 when it could not be started. The
    // last line of its error output goes to reason: why it failed, or what a
    // finished run could not read.
    int run_sw(const std::string &folder, double progressStart, double progressWidth, std::string &reason);
    // Removes what the run put in the work folder but the result database.
    void remove_copies() const;

    // The work folder, removed with everything in it when the run fails or
    // the account goes: the result database lives as long as the lists.
    std::unique_ptr<QTemporaryDir> work_dir;

    // The user-interface thread copies friend_details for the head images
    // while the scan thread's analysis may be filling it.
    mutable std::mutex details_lock;
    // Held only while the lists are put in place or copied.
    mutable std::mutex lists_lock;
    std::mutex headimg_lock;
    std::vector<std::thread> headimg_threads;
};

} // namespace details
} // namespace commom

#endif
