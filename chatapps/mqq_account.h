#ifndef LOOMFIX_CHATAPPS_MQQ_ACCOUNT_H
#define LOOMFIX_CHATAPPS_MQQ_ACCOUNT_H

#include <cstdint>
#include <future>
#include <map>
#include <set>
#include <string>

#include "chat_records.h"
#include "reader_database.h"

class QNetworkAccessManager;

namespace quelt {
namespace sqlite {
namespace baseapi {
class ResultSet;
}
} // namespace sqlite
} // namespace quelt

namespace commom {
namespace details {

// One QQ account of a backup: its number, nickname, databases and the lists
// of friends, groups and discussion groups with their message counts. Read
// once on the scan thread by seek_impl, only copied out afterwards.
class mqq_account {
public:
    // Each database with its log; an empty path: none.
    mqq_account(std::string uin, stored_database db, stored_database fts);

    // Reads the nickname, the lists of QQ.db, the deleted counts of
    // FTSMSG.db and the friends' nicknames.
    void seek_impl();

    void get_all_friends(void *db);
    void get_all_groups(void *db);
    void get_all_discussgrps(void *db);
    void get_all_fts_friends(void *db);
    void get_all_fts_groups(void *db);
    void get_all_fts_discussgrps(void *db);

    void list_all_friends(std::map<long long, mqq_detail> &items);
    void list_all_groups(std::map<long long, mqq_detail> &items);
    void list_all_discussgrps(std::map<long long, mqq_detail> &items);

    // The portrait service's nickname of a QQ number; empty on any failure,
    // which is reported.
    std::string get_nickname(std::string number);
    // Replaces every friend's name by its nickname (empty when not found).
    void get_all_nickname();
    // Downloads the avatars into folder on a detached thread; returns at once
    // with the download's end, ready after its last report.
    std::shared_future<void> get_all_headimg(std::string folder);
    // The download thread's body; touches no account.
    static void download_headimgs(std::string uin, std::set<int64_t> friendIds, std::set<int64_t> groupCodes,
                                  std::string folder);

    std::string fts_path;
    std::string db_path;
    // The logs SQLite keeps beside them (empty: none), read with each.
    std::string fts_wal_path;
    std::string db_wal_path;
    std::string uin;
    std::string nickname;
    std::map<long long, mqq_detail> friends;
    std::map<long long, mqq_detail> groups;
    std::map<long long, mqq_detail> discussgrps;

private:
    // One list query; a failure is reported and leaves rows empty or partial.
    bool query(void *db, unsigned maxRows, const std::string &sql, quelt::sqlite::baseapi::ResultSet &rows) const;
    // Adds the deleted counts of one FTSMSG.db index to a list.
    void add_deleted(void *db, const std::string &sql, std::map<long long, mqq_detail> &list,
                     bool deletedInCount) const;
    // The message count and newest time of one message table.
    void count_messages(void *db, const std::string &table, const char *timeColumn, mqq_detail &entry) const;
    std::string portrait_query(QNetworkAccessManager &network, const std::string &number);
    void report(uint32_t type, const std::string &msg) const;
    // Says that SQLite does not read all of the database's log.
    void report_log_failure(const backup_database &database) const;
};

} // namespace details
} // namespace commom

#endif
