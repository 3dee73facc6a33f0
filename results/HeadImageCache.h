#ifndef LOOMFIX_RESULTS_HEADIMAGECACHE_H
#define LOOMFIX_RESULTS_HEADIMAGECACHE_H

#include <QString>
#include <QtGlobal>

// Where the downloaded head images lie in the data folder. Account names come
// from the backup, so each one names exactly one folder: a name that is empty,
// "." or "..", or holds a separator, gives an empty path (no folder, no image).
namespace HeadImageCache {

// The data folder the cache lies in; the application sets it once at start-up.
void setDataFolder(const QString &folder);

bool isSafeComponent(const QString &name);

// The QQ cache: "/img/qq/<uin>" with the account's own picture "<uin>.png",
// the friends' pictures under "friend/" and the groups' under "group/".
QString qqBaseFolder();
QString qqAccountFolder(const QString &uin);
QString qqAccountImage(const QString &uin);
QString qqFriendImage(const QString &uin, qint64 friendUin);
QString qqGroupImage(const QString &uin, qint64 groupUin);

// The WeChat cache: "/img/wx/<user name>" with the account's own picture and
// each contact's picture, named without a suffix (the image loader finds the
// ".png" file).
QString wxAccountFolder(const QString &userName);
QString wxAccountImage(const QString &userName);
QString wxContactImage(const QString &userName, int contactId);

} // namespace HeadImageCache

#endif
