// The QQ conversation export on a fixture account: friends' and groups'
// pages, their pictures in the images folder beside them, rows without
// messages left out and equal names kept apart.
#include <QDir>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "BackupBuilder.h"
#include "ExportConversations.h"
#include "MqqFixtures.h"
#include "QtPrinters.h"
#include "ReaderFixtures.h"
#include "app_mqq.h"
#include "backup.h"

namespace {

using commom::details::app_mqq;
using commom::details::backup;
using testsupport::BackupBuilder;
using testsupport::MQQ_DOMAIN;
using testsupport::readFile;

const char *const OWN = "111";
const char *const PICTURE_PATH = "Documents/contents/111/image_original/MD5ONE.jpg";

QQModelItem row(const char *name, const char *count, long long number, int check = 2)
{
    QQModelItem item;
    item.name = QString::fromUtf8(name);
    item.countText = count;
    item.uin = number;
    item.check = check;
    return item;
}

class QqExport : public testsupport::MqqTest {
protected:
    void SetUp() override
    {
        MqqTest::SetUp();
        testsupport::writeQqDb(dir.file("QQ.db"),
                               testsupport::friendTable("10001") + testsupport::friendTable("10002") +
                                   testsupport::groupTable("777") +
                                   "INSERT INTO tb_c2cTables VALUES ('10001'), ('10002');"
                                   "INSERT INTO tb_c2cMsg_10001 VALUES"
                                   " ('10001', 100.0, 0, 1, 'hello from 10001', NULL, 1),"
                                   " ('10001', 200.0, 1, 0, '<img>a</img>', '[{\"md5\":\"MD5ONE\"}]', 2);"
                                   "INSERT INTO tb_c2cMsg_10002 VALUES ('10002', 300.0, 0, 1, 'hello from 10002', "
                                   "NULL, 1);"
                                   "INSERT INTO tb_troop VALUES (777, 'Family', 2);"
                                   "INSERT INTO tb_TroopMsg_777 VALUES (55, 300, 0, 'in the group', 'Bo', NULL, 1);");
        testsupport::writeFtsDb(dir.file("FTSMSG.db"), "");
        builder.file(MQQ_DOMAIN, "Documents/contents/111/QQ.db", readFile(dir.file("QQ.db")))
            .file(MQQ_DOMAIN, "Documents/contents/111/FTSMSG.db", readFile(dir.file("FTSMSG.db")))
            .file(MQQ_DOMAIN, PICTURE_PATH, "jpeg bytes");
        auto reader = std::make_shared<app_mqq>(testsupport::readerOf<app_mqq>(builder));
        reader->seek("");
        source = std::make_shared<backup>(builder.folder());
        source->apps.push_back(reader);
        ASSERT_TRUE(QDir().mkdir(folder));
    }

    QStringList pages() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    std::string page(const char *name) const { return readFile((folder + "/" + name).toStdString()); }

    BackupBuilder builder{dir.file("backup")};
    std::shared_ptr<backup> source;
    const QString folder = QString::fromStdString(dir.file("QQ"));
};

TEST_F(QqExport, FriendsPagesTakeTheirPicturesAlong)
{
    ExportOutcome outcome;
    exportQqConversations(folder,
                          {row("好友", "2", 10001), row("没有消息", "0", 10002), row("好友", "1", 10002),
                           row("未勾选", "1", 10002, 0)},
                          false, source, OWN, false, outcome);
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(pages(), QStringList({"images", "好友(2).html", "好友.html"}));
    const std::string pictureId = builder.entries()[2].fileID;
    EXPECT_EQ(readFile((folder + "/images/").toStdString() + pictureId), "jpeg bytes");
    EXPECT_NE(page("好友.html").find("images/" + pictureId), std::string::npos);
    EXPECT_NE(page("好友.html").find("hello from 10001"), std::string::npos);
    EXPECT_NE(page("好友(2).html").find("hello from 10002"), std::string::npos);
}

TEST_F(QqExport, GroupsPagesComeFromTheGroupsWriter)
{
    ExportOutcome outcome;
    exportQqConversations(folder, {row("Family", "1", 777)}, true, source, OWN, true, outcome);
    EXPECT_EQ(outcome.written, 1);
    EXPECT_NE(page("Family.html").find("in the group"), std::string::npos);
}

} // namespace
