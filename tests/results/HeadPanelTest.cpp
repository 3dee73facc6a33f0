#include <QDir>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include "HeadImageCache.h"
#include "detail_head_title.h"
#include "ui_detail_head_title.h"

namespace {

// Writes a one-colour picture, making its folder.
void writePicture(const QString &path, QColor colour)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

QColor shownColour(const QLabel *label)
{
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(0, 0);
}

QQModelItem qqRow(const QString &name, qint64 uin)
{
    QQModelItem row;
    row.name = name;
    row.uin = uin;
    return row;
}

} // namespace

TEST(HeadPanel, QQRowShowsNameNumberAndCachedPictureOrNone)
{
    detail_head_title panel;
    mqq_account_detail account{"10001", "me"};
    writePicture(HeadImageCache::qqFriendImage("10001", 42), Qt::red);
    writePicture(HeadImageCache::qqGroupImage("10001", 42), Qt::blue);

    QQModelItem friendRow = qqRow("Alice", 42);
    panel.updateInfo(account, &friendRow, true);
    EXPECT_EQ(panel.ui->nicknameLabel->text(), "Alice");
    EXPECT_EQ(panel.ui->uinLabel->text(), "42");
    EXPECT_EQ(shownColour(panel.ui->iconLabel), QColor(Qt::red));
    EXPECT_EQ(panel.ui->iconLabel->pixmap(Qt::ReturnByValue).size(), QSize(46, 46));

    panel.updateInfo(account, &friendRow, false);
    EXPECT_EQ(shownColour(panel.ui->iconLabel), QColor(Qt::blue));

    // A row without a name or picture clears the previous one.
    QQModelItem empty;
    panel.updateInfo(account, &empty, true);
    EXPECT_EQ(panel.ui->nicknameLabel->text(), "未知");
    EXPECT_EQ(panel.ui->uinLabel->text(), "0");
    EXPECT_FALSE(shownColour(panel.ui->iconLabel).isValid());
}

TEST(HeadPanel, AnAccountNumberThatIsNoSingleFolderNameFindsNoPicture)
{
    // The picture lies where "../qq/10001" would lead from the cache.
    writePicture(HeadImageCache::qqFriendImage("10001", 7), Qt::green);
    detail_head_title panel;
    QQModelItem row = qqRow("x", 7);
    for (const char *uin : {"../qq/10001", "..", "a/b", "", "c:d"}) {
        mqq_account_detail account{uin, ""};
        panel.updateInfo(account, &row, true);
        EXPECT_FALSE(shownColour(panel.ui->iconLabel).isValid()) << uin;
        EXPECT_TRUE(HeadImageCache::qqAccountFolder(uin).isEmpty()) << uin;
        EXPECT_TRUE(HeadImageCache::wxContactImage(uin, 1).isEmpty()) << uin;
    }
}

TEST(HeadPanel, BackupTextIsShownAsPlainText)
{
    detail_head_title panel;
    mqq_account_detail account{"10001", ""};
    QQModelItem row = qqRow("<b>bold</b><img src=x>", 1);
    panel.updateInfo(account, &row, true);
    EXPECT_EQ(panel.ui->nicknameLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel.ui->uinLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel.ui->nicknameLabel->text(), "<b>bold</b><img src=x>");
}

TEST(HeadPanel, WeChatRowElidesNameAtTheStartAndSignatureAtTheEnd)
{
    detail_head_title panel;
    panel.setLabelText("签名：");
    EXPECT_EQ(panel.ui->accountLabel->text(), "签名：");
    wchat_account_info account;
    account.usrName = "wxid_owner";
    WchatDataItem row;
    row.id = 5;
    row.name = QString("很长的名字").repeated(20) + "END";
    row.sign = "START" + QString("签名内容").repeated(40);
    panel.updateWXInfo(account, &row);

    const QString name = panel.ui->nicknameLabel->text();
    EXPECT_TRUE(name.endsWith("END")) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QChar(0x2026))) << name.toStdString();
    const QString sign = panel.ui->uinLabel->text();
    EXPECT_TRUE(sign.startsWith("START")) << sign.toStdString();
    EXPECT_TRUE(sign.endsWith(QChar(0x2026))) << sign.toStdString();

    row.name.clear();
    panel.updateWXInfo(account, &row);
    EXPECT_EQ(panel.ui->nicknameLabel->text(), "未知");
}

TEST(HeadPanel, WeChatPictureComesFromTheAccountFolderElseTheUnknownHead)
{
    detail_head_title panel;
    wchat_account_info account;
    account.usrName = "wxid_pictures";
    // The cache names contact pictures without a suffix; -1 is the
    // aggregated unknown contact.
    writePicture(HeadImageCache::wxContactImage("wxid_pictures", -1) + ".png", Qt::yellow);
    WchatDataItem row;
    row.id = -1;
    panel.updateWXInfo(account, &row);
    EXPECT_EQ(shownColour(panel.ui->iconLabel), QColor(Qt::yellow));

    row.id = 99;
    panel.updateWXInfo(account, &row);
    const QImage unknown(":/new/image/res/unknown.png");
    ASSERT_FALSE(unknown.isNull());
    EXPECT_EQ(panel.ui->iconLabel->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
              unknown.convertToFormat(QImage::Format_ARGB32));
}
