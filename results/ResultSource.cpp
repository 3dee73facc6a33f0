#include "ResultSource.h"

#include <QDir>

#include "backup.h"
#include "backup_manage.h"
#include "singleton.h"

namespace {

const char *const WCHAT_HEAD_FOLDER = "/img/wx";
const char *const MQQ_HEAD_FOLDER = "/img/qq";

std::shared_ptr<commom::details::backup> backupOf(const std::string &key)
{
    return commom::utils::singleton<commom::details::backup_manage>::instance_ptr()->get(key);
}

} // namespace

std::shared_ptr<commom::details::backup> ResultSource::currentBackup() const
{
    const QString key = backupKey();
    return key.isNull() ? nullptr : backupOf(key.toUtf8().toStdString());
}

void ResultSource::getFriendsInfo(const std::string &backupKey, const std::string &account,
                                  std::vector<WchatDataItem> &out, int kind)
{
    QDir().mkpath(dataFolder() + WCHAT_HEAD_FOLDER);
    const auto found = backupOf(backupKey);
    if (!found)
        return;
    switch (kind) {
    case FRIENDS:
        found->wchat_list_all_friends(account, out);
        break;
    case CHATROOMS:
        found->wchat_list_all_chatrooms(account, out);
        break;
    case OFFICIAL_ACCOUNTS:
        found->wchat_list_all_ghs(account, out);
        break;
    case UNKNOWNS:
        found->wchat_list_all_unknowns(account, out);
        break;
    default:
        break;
    }
}

void ResultSource::getQQFriendsInfo(const std::string &backupKey, const std::string &account,
                                    std::map<long long, mqq_detail> &out, int kind)
{
    QDir().mkpath(dataFolder() + MQQ_HEAD_FOLDER);
    const auto found = backupOf(backupKey);
    if (!found)
        return;
    if (kind == FRIENDS)
        found->mqq_list_all_friends(account, out);
    else if (kind == QQ_GROUPS)
        found->mqq_list_all_groups(account, out);
}
