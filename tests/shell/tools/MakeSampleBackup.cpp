// Makes a synthetic sample backup for a first run of the application:
//
//   make_sample_backup <search folder>
//
// When the search folder (normally ~/Library/Application Support/MobileSync/
// Backup) holds no backup yet, writes one into its subfolder "loomfix-sample":
// messages with deleted ones, contacts with a deleted one, a note with an
// attachment, a calendar event, a reminder, Safari history, thumbnails and
// photos, a WeChat account (chats with deleted messages, pictures and a voice
// message) and two QQ accounts (friends and groups, a deleted message, a
// picture). A folder that already holds a backup is left untouched.
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "MqqDbFixtures.h"
#include "WeChatBackup.h"
#include "WeChatFixture.h"
#include "WholeScanFixture.h"

namespace {

const char *const SAMPLE_FOLDER = "loomfix-sample";
const char *const WECHAT_OWNER = "wxid_xiaoming";
// A voice message as WeChat stores it: the SILK codec's header and frames.
const char *const VOICE_BYTES = "\x02#!SILK_V3 sample voice frames";

// The folder name WeChat gives a chat's media: the MD5 of the partner's user name.
std::string mediaFolderOf(const char *userName)
{
    return QCryptographicHash::hash(userName, QCryptographicHash::Md5).toHex().toStdString();
}

// A WeChat account whose databases sw recovers deleted messages from, with
// two pictures and a voice message of the chat with its friend.
void addWeChat(testsupport::BackupBuilder &sample, const QString &scratch)
{
    const std::string databases = QDir(scratch).filePath("wechat").toStdString();
    QDir().mkpath(QString::fromStdString(databases));
    const swtest::WeChatAccountFixture account(databases);
    const std::string key = testsupport::wchatAccountKey('a');
    swtest::addWeChatAccount(sample, key, databases, {WECHAT_OWNER, "小明", "13800138000", "", ""});
    const std::string media = mediaFolderOf(swtest::WeChatAccountFixture::FRIEND);
    sample.file(testsupport::WCHAT_DOMAIN, key + "/Img/" + media + "/3.pic", testsupport::imageBytes("JPEG"))
        .file(testsupport::WCHAT_DOMAIN, key + "/Img/" + media + "/3.pic_thum", testsupport::imageBytes("JPEG"))
        .file(testsupport::WCHAT_DOMAIN, key + "/Audio/" + media + "/4.aud", VOICE_BYTES);
}

// Two QQ accounts with friends and groups, and a picture of the app.
void addQq(testsupport::BackupBuilder &sample, const QString &scratch)
{
    const QString databases = QDir(scratch).filePath("qq");
    QDir().mkpath(databases);
    testsupport::addQqAccounts(sample, databases.toStdString());
    sample.file(testsupport::MQQ_DOMAIN, "Documents/contents/111/image_original/photo.jpg",
                testsupport::imageBytes("JPEG"));
}

bool holdsBackup(const QDir &searchFolder)
{
    if (searchFolder.exists("Info.plist"))
        return true;
    for (const QFileInfo &sub : searchFolder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(sub.filePath() + "/Info.plist"))
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_backup <search folder>\n");
        return 2;
    }
    const QDir searchFolder(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    if (holdsBackup(searchFolder)) {
        std::printf("%s already holds a backup: no sample made\n", qPrintable(searchFolder.path()));
        return 0;
    }
    const QString folder = searchFolder.filePath(SAMPLE_FOLDER);
    testsupport::BackupBuilder sample = testsupport::wholeBackup(folder.toStdString());
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "make_sample_backup: no temporary folder\n");
        return 1;
    }
    addWeChat(sample, scratch.path());
    addQq(sample, scratch.path());
    sample.info("Loomfix 样例 iPhone", "LOOMFIXSAMPLE", 600000000).writeManifestDb();
    std::printf("made the sample backup %s\n", qPrintable(folder));
    return 0;
}
