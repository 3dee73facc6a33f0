#include "HeadImageCache.h"

namespace HeadImageCache {

namespace {

QString &folderSetting()
{
    static QString folder;
    return folder;
}

const QString &dataFolder()
{
    return folderSetting();
}

// folder + "/" + name, or empty when the folder is.
QString child(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : folder + "/" + name;
}

} // namespace

void setDataFolder(const QString &folder)
{
    folderSetting() = folder;
}

bool isSafeComponent(const QString &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
           !name.contains(':') && !name.contains(QChar(0));
}

QString qqBaseFolder()
{
    return dataFolder() + "/img/qq";
}

QString qqAccountFolder(const QString &uin)
{
    return isSafeComponent(uin) ? qqBaseFolder() + "/" + uin : QString();
}

QString qqAccountImage(const QString &uin)
{
    return child(qqAccountFolder(uin), uin + ".png");
}

QString qqFriendImage(const QString &uin, qint64 friendUin)
{
    return child(qqAccountFolder(uin), QString("friend/%1.png").arg(friendUin));
}

QString qqGroupImage(const QString &uin, qint64 groupUin)
{
    return child(qqAccountFolder(uin), QString("group/%1.png").arg(groupUin));
}

QString wxAccountFolder(const QString &userName)
{
    return isSafeComponent(userName) ? dataFolder() + "/img/wx/" + userName : QString();
}

QString wxAccountImage(const QString &userName)
{
    return child(wxAccountFolder(userName), userName);
}

QString wxContactImage(const QString &userName, int contactId)
{
    return child(wxAccountFolder(userName), QString::number(contactId));
}

} // namespace HeadImageCache
