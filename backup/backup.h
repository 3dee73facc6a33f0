#ifndef LOOMFIX_BACKUP_BACKUP_H
#define LOOMFIX_BACKUP_BACKUP_H

#include <future>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

#include "app.h"
#include "app_calendar.h"
#include "app_contact.h"
#include "app_kind.h"
#include "app_message.h"
#include "app_note.h"
#include "app_safari.h"
#include "backup_detail.h"
#include "chat_records.h"
#include "mbdb_records.h"

namespace commom {
namespace details {

class wchat_account;
class mqq_account;

// One backup folder: its manifest, its readers, the scan that runs them and
// the accessors that copy their results out. Made only by std::make_shared; a
// running scan keeps its own reference.
class backup : public std::enable_shared_from_this<backup> {
public:
    explicit backup(std::string dir);
    backup(const backup &) = delete;
    backup &operator=(const backup &) = delete;

    // Reader discovery, once per object (repeated while it finds no reader);
    // serialised, so the user-interface and scan threads may both call it.
    void init_app();
    static std::string read_mbdb_string(std::istream &is);
    static std::string read_mbdb_data(std::istream &is);
    static APP get_app_type(std::shared_ptr<app> reader);

    // Starts a detached scan of every reader (APP_ALL) or of the readers of one
    // kind; false when there is no reader of that kind.
    bool seek(APP kind, std::string account);
    // The end of the scan started last: ready once it has sent its last
    // report and let go of this object; not valid before the first scan.
    std::shared_future<void> scan_finished();
    int get_app_count(APP kind);

    // Accessors: each copies a result of the first reader of its kind into the
    // caller's container, or forwards to that reader; without such a reader the
    // output stays as it was. A copy waits while its reader runs.
    void list_all_contact(std::vector<address_detail> &out);
    std::vector<APP> list_apps();
    void list_wchat_info(std::map<std::string, wchat_account_info> &out);
    std::string get_wchat_db_path(std::string key);
    void wchat_list_all_friends(std::string key, std::vector<WchatDataItem> &out);
    void wchat_list_all_chatrooms(std::string key, std::vector<WchatDataItem> &out);
    void wchat_list_all_ghs(std::string key, std::vector<WchatDataItem> &out);
    void wchat_list_all_unknowns(std::string key, std::vector<WchatDataItem> &out);
    void wchat_get_friend_record(std::string key, int contactId, std::vector<wc_msg_detail> &out, bool liveOnly);
    bool wchat_get_friend_record_html(std::string key, int contactId, std::string path, bool liveOnly,
                                      std::string mediaFolder, std::string mediaSubFolder, bool exportMode);
    bool wchat_get_lost_record_html(std::string key, int contactId, std::string path, bool flag);
    void wchat_get_headimg(std::string key, std::string folder);
    void wchat_list_all_photos(std::map<std::string, std::string> &out);
    void wchat_list_attachments(std::string key, std::map<std::string, std::string> &out);
    void list_all_calendar(std::vector<CalendarDataItem> &out);
    void list_all_reminder(std::vector<RemindersDataItem> &out);
    void list_all_notes(std::vector<NotesDataItem> &out);
    void list_all_notes_attach(std::vector<NotesAttachDataItem> &out);
    void list_all_message_items(std::vector<TextmsgDataItem> &out);
    bool message_get_record_html(int handle, std::string path, bool carvedOnly);
    void list_all_safari(std::vector<SafariDataItem> &out);
    void list_all_ithmbs(std::vector<QByteArray> &out);
    void mqq_list_all_photos(std::map<std::string, std::string> &out);
    void mqq_get_friend_record(std::string uin, long long friendId, std::vector<mqq_msg_detail> &out);
    void mqq_get_group_record(std::string uin, long long groupId, std::vector<mqq_msg_detail> &out);
    bool mqq_get_friend_record_html(std::string uin, long long friendId, std::string path, bool exportMode);
    bool mqq_get_group_record_html(std::string uin, long long groupId, std::string path, bool exportMode);
    void list_mqq_info(std::map<std::string, mqq_account_detail> &out);
    void mqq_list_all_friends(std::string uin, std::map<long long, mqq_detail> &out);
    void mqq_list_all_groups(std::string uin, std::map<long long, mqq_detail> &out);
    void mqq_list_all_discuss(std::string uin, std::map<long long, mqq_detail> &out);
    // The end of the download; not valid without such an account.
    std::shared_future<void> mqq_get_headimg(std::string uin, std::string folder);
    void list_all_otherphotos(std::map<std::string, std::string> &out);

    std::shared_ptr<backup_detail> detail;
    std::string dir;
    // Guarded by discovery_lock once a scan may run.
    std::vector<std::shared_ptr<app>> apps;
    // The records of Manifest.mbdb that a reader or the other-photo search
    // takes, by domain; the others are passed over.
    std::map<std::string, mbdb_domain_records> file_records;

private:
    void init_app_locked();
    void init_app_from_db();
    void init_app_from_mbdb();
    // Reads Manifest.mbdb into file_records; gives the failure to report when
    // it is missing, no regular file, no Manifest.mbdb (its header is wrong or
    // cut), ends inside a record or holds no record at all.
    std::optional<std::string> seek_file_map();
    std::optional<std::string> read_mbdb();
    // Hands the reader its (fileID, relative path) pairs at once and keeps it.
    void add_app(std::shared_ptr<app> reader, std::vector<std::pair<std::string, std::string>> files);
    void report_discovery_failure(const std::string &msg);
    // Why the backup's manifest could not be read at all: the first failure
    // of a discovery that made no reader; empty otherwise.
    std::string unreadable_manifest();

    void seek_impl(APP kind, std::string account);
    // The search for other photos ends a scan, but its pictures are decoded
    // while the readers run: the search is found first, then published and
    // reported in its turn.
    struct other_photo_search {
        std::optional<std::string> failure; // the manifest could not be read
        bool any_candidate = false;
        bool stopped = false; // the application began to quit
        std::map<std::string, std::string> found;
    };
    other_photo_search find_other_photos();
    void get_other_photo_impl(double start, double width, other_photo_search search);
    // The failure to report when the manifest could not be read.
    std::optional<std::string> get_other_photo_from_db();
    void get_other_photo_from_mbdb();
    // False when the application began to quit meanwhile.
    bool load_other_photos(const std::vector<std::pair<std::string, std::string>> &candidates,
                           std::map<std::string, std::string> &found);

    std::vector<std::shared_ptr<app>> readers();
    template <typename Reader>
    std::shared_ptr<Reader> find_app();
    template <typename Reader, typename Result>
    void copy_result(Result Reader::*member, Result &out);
    std::shared_ptr<wchat_account> find_wchat_account(const std::string &key);
    std::shared_ptr<mqq_account> find_mqq_account(const std::string &uin);

    // Serialises discovery and every use of apps and the manifest records;
    // guards photo_candidates, mbdb_read, mbdb_failure,
    // reported_discovery_failures, discovery_failure, scanned and scan_done
    // too.
    std::mutex discovery_lock;
    std::map<std::string, std::string> photo_candidates;
    // Manifest.mbdb is read once, by the first discovery from it; its failure
    // is reported by every discovery that finds no reader.
    bool mbdb_read = false;
    std::optional<std::string> mbdb_failure;
    std::set<std::string> reported_discovery_failures;
    // The first failure of the latest discovery, reported or not.
    std::string discovery_failure;
    // Whether a scan of every reader has started on this object.
    bool scanned = false;
    std::shared_future<void> scan_done;
    // Guards other_photos: held only while it is written or copied.
    std::mutex results_lock;
    std::map<std::string, std::string> other_photos;
};

} // namespace details
} // namespace commom

#endif
