// Writing one WeChat chat page of 10,000 messages, on screen and for export:
// texts, chat-room texts, pictures, voice, videos and app messages, in an
// account whose WeChat domain lists 20,000 files (1,000 of them stored
// pictures). Prints the wall time of each page and the machine's load.
//
//   wchat_page_bench
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <QDir>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "app_wchat.h"

namespace {

using commom::details::app_wchat;
using commom::details::wchat_account;

const int MESSAGES = 10000;
const int LISTED_FILES = 20000;
const int STORED_PICTURES = 1000;
const int CONTACT = 1;
const char *const DIGEST = "fe5c3adadaf29f2e57bc0fa47a16c888"; // MD5 of the contact's user name
const double TARGET_SECONDS = 1.0;

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The message of number i: mostly texts, every tenth a picture, then voice,
// video and app messages in turn.
testsupport::WchatMessageRow message(int i)
{
    testsupport::WchatMessageRow row;
    row.rcFriendId = CONTACT;
    row.rcChatId = i + 1;
    row.createTime = 1600000000LL + i * 30;
    row.obtainWay = i % 7 == 0 ? 2 : 1;
    row.des = i % 3 == 0 ? 0 : 1;
    row.mesLocalId = i;
    switch (i % 10) {
    case 0:
        row.type = 3;
        break;
    case 3:
        row.type = 34;
        row.message = "<msg><voicemsg voicelength=\"" + std::to_string(i % 60000) + "\"/></msg>";
        break;
    case 5:
        row.type = 43;
        break;
    case 7:
        row.type = 49;
        row.message = "<msg><appmsg><title>文章 " + std::to_string(i) +
                      "</title><url>https://example.invalid/a?id=" + std::to_string(i) +
                      "&amp;x=1</url><type>5</type></appmsg></msg>";
        break;
    case 8:
        row.taggedUserName = "wxid_member" + std::to_string(i % 40);
        row.message = row.taggedUserName + ":\n群里的消息 <" + std::to_string(i) + "> & more";
        break;
    default:
        row.message = "消息 " + std::to_string(i) + " hello <b>world</b> \"quoted\" 晚上一起吃饭吗？";
    }
    return row;
}

double timePage(app_wchat &reader, const std::string &key, const std::string &page, const std::string &copyFolder,
                const std::string &linkFolder, bool exportMode)
{
    const auto start = std::chrono::steady_clock::now();
    reader.get_wchat_friend_msg_html(key, CONTACT, page, false, copyFolder, linkFolder, exportMode);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    testsupport::TempDir dir;
    const std::string key = testsupport::wchatAccountKey('a');
    testsupport::BackupBuilder builder(dir.file("backup"));
    for (int i = 0; i < LISTED_FILES; ++i) {
        const bool stored = i < STORED_PICTURES;
        builder.file(testsupport::WCHAT_DOMAIN, key + "/Img/" + DIGEST + "/" + std::to_string(i * 10) + ".pic_thum",
                     stored ? "picture" : "",
                     stored ? testsupport::BackupBuilder::Storage::Flat : testsupport::BackupBuilder::Storage::Missing);
    }
    app_wchat reader(builder.folder());
    auto files = testsupport::fileMapOf(builder);
    reader.swap_file_map(files);

    auto account = std::make_shared<wchat_account>("", "", "", wchat_account_info{"wxid_own", "", "", "", ""}, key,
                                                   "", std::map<std::string, std::string>());
    account->target_db_path = dir.file("result.db");
    account->friend_details[CONTACT].usrName = "wxid_f1";
    account->friend_details[CONTACT].headImgUrl = "http://wx-head.loomfix.invalid/f1/132";
    for (int m = 0; m < 40; ++m) {
        wc_friend_detail &member = account->friend_details[100 + m];
        member.usrName = "wxid_member" + std::to_string(m);
        member.nickName = "成员" + std::to_string(m);
    }
    reader.accounts[key] = account;
    {
        testsupport::SqliteFixture db(account->target_db_path, 4096);
        db.exec(testsupport::WCHAT_RESULT_SCHEMA);
        db.exec("BEGIN");
        for (int i = 0; i < MESSAGES; ++i)
            testsupport::addWchatMessage(db, message(i));
        db.exec("COMMIT");
    }

    const std::string exportFolder = dir.file("export/files");
    QDir().mkpath(QString::fromStdString(exportFolder));
    const double screen = timePage(reader, key, dir.file("web.html"), dir.path(), "", false);
    const double exported = timePage(reader, key, dir.file("export/page.html"), exportFolder, "files", true);
    const double again = timePage(reader, key, dir.file("export/page.html"), exportFolder, "files", true);
    std::printf("%d messages, %d files listed\n", MESSAGES, LISTED_FILES);
    std::printf("screen page:            %.3f s\n", screen);
    std::printf("export page (copies):   %.3f s\n", exported);
    std::printf("export page again:      %.3f s\n", again);
    std::printf("load average: %s\n", loadAverage().c_str());
    return screen < TARGET_SECONDS && exported < TARGET_SECONDS ? 0 : 1;
}
