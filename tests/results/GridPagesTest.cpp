#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "AccountRequests.h"
#include "BackupBuilder.h"
#include "DBPageBWLFujian.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageLocalimg.h"
#include "DBPageWeixinimg.h"
#include "PageDetailDBWidget.h"
#include "QtWaitUntil.h"
#include "ScopedBackupKey.h"
#include "TempDir.h"
#include "TestResultSource.h"
#include "app_wchat.h"
#include "backup.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

namespace {

// The paging bar as one text: the label, then + or - for first, forward,
// next and end enabled or not ("1/2 --++").
std::string pagingBar(const GridPage &page)
{
    std::string bar = page.pageLabel()->text().toStdString() + " ";
    for (const QPushButton *button : {page.firstButton(), page.forwardButton(), page.nextButton(), page.endButton()})
        bar += button->isEnabled() ? '+' : '-';
    return bar;
}

QString captionAt(const QTableView &view, int row, int column)
{
    return view.model()->index(row, column).data().value<WchatAttachDataItem>().caption;
}

void fillWeixinImages(DBHolder &store, int count)
{
    store.weixinImages.clear();
    for (int i = 0; i < count; ++i)
        store.weixinImages[QString("key%1").arg(i, 5, 10, QChar('0')).toStdString()] =
            QString("/pictures/%1.jpg").arg(i).toStdString();
}

class PictureGrid : public ::testing::Test {
protected:
    DBHolder &store() { return source.store(); }
    void load(int count)
    {
        fillWeixinImages(store(), count);
        page.updateUI();
    }
    // Clicks a paging button and gives the bar and the shown rows.
    std::string click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        return pagingBar(page) + " " + std::to_string(page.tableView()->model()->rowCount());
    }

    testsupport::TestResultSource source;
    DBPageWeixinimg page{source};
};

TEST_F(PictureGrid, PagingBarFollowsThePages)
{
    const struct {
        int items;
        const char *bar;
    } fresh[] = {{0, "1/0 ----"}, {1, "1/1 ----"}, {500, "1/1 ----"}, {501, "1/2 --++"}, {1200, "1/3 --++"}};
    for (const auto &c : fresh) {
        load(c.items);
        EXPECT_EQ(pagingBar(page), c.bar) << c.items << " items";
    }

    load(501);
    EXPECT_EQ(click(page.nextButton()), "2/2 ++-- 1");
    EXPECT_EQ(captionAt(*page.tableView(), 0, 0), "501");
    EXPECT_TRUE(captionAt(*page.tableView(), 0, 1).isEmpty());
    page.nextPage();
    EXPECT_EQ(pagingBar(page), "2/2 ++--");

    load(1200);
    EXPECT_EQ(click(page.nextButton()), "2/3 ++++ 100");
    EXPECT_EQ(click(page.endButton()), "3/3 ++-- 40");
    EXPECT_EQ(captionAt(*page.tableView(), 39, 4), "1200");
    EXPECT_EQ(click(page.forwardButton()), "2/3 ++++ 100");
    EXPECT_EQ(click(page.firstButton()), "1/3 --++ 100");
    page.forwardPage();
    EXPECT_EQ(pagingBar(page), "1/3 --++");
}

TEST_F(PictureGrid, EmptyCategoryNeverPagesBelowZero)
{
    load(0);
    page.endPage();
    page.nextPage();
    page.forwardPage();
    EXPECT_EQ(page.currentPageIndex(), 0);
    EXPECT_EQ(pagingBar(page), "1/0 ----");
    EXPECT_EQ(page.tableView()->model()->rowCount(), 0);
}

TEST_F(PictureGrid, RefreshStartsAgainFromTheFirstPage)
{
    load(1200);
    page.endPage();
    load(10);
    EXPECT_EQ(pagingBar(page), "1/1 ----");
    EXPECT_EQ(captionAt(*page.tableView(), 1, 4), "10");
}

TEST_F(PictureGrid, TilesFollowTheKeysOrderNumberedFromOne)
{
    store().weixinImages = {{"b", "/p/b.jpg"}, {"a", "/p/a.jpg"}, {"B", ""}, {"c", "/p/c.jpg"}};
    page.updateUI();
    std::vector<WchatAttachDataItem> tiles;
    page.model->getData(tiles);
    ASSERT_EQ(tiles.size(), 4u);
    const char *const paths[] = {"", "/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].caption, QString::number(i + 1));
        EXPECT_EQ(tiles[i].filePath, paths[i]);
        EXPECT_TRUE(tiles[i].imageBytes.isEmpty());
        EXPECT_EQ(tiles[i].checkState, 0);
    }
}

TEST_F(PictureGrid, ColumnsFollowThePageWidth)
{
    load(30);
    EXPECT_EQ(page.tableView()->model()->columnCount(), 5);
    page.resize(1008);
    EXPECT_EQ(page.width(), 1008);
    EXPECT_EQ(page.tableView()->model()->columnCount(), 6);
    EXPECT_EQ(page.tableView()->columnWidth(5), 168);
    EXPECT_EQ(page.tableView()->rowHeight(4), 168);
}

TEST_F(PictureGrid, SelectAllBoxTicksEveryPage)
{
    load(1200);
    auto *box = page.findChild<QCheckBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "选择全部");
    std::vector<WchatAttachDataItem> tiles;
    page.model->setData(page.model->index(3, 3), Qt::Checked, Qt::CheckStateRole);
    for (Qt::CheckState expected : {Qt::Checked, Qt::Unchecked}) {
        QTest::mouseClick(box, Qt::LeftButton);
        page.model->getData(tiles);
        ASSERT_EQ(tiles.size(), 1200u);
        for (const WchatAttachDataItem &tile : tiles)
            ASSERT_EQ(tile.checkState, expected);
    }
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Pictures decode after a page shows: the grid repaints itself as they
// arrive, and each tile shows its own item's picture on every page.
TEST_F(PictureGrid, ArrivingPicturesShowOnTheirOwnTiles)
{
    testsupport::TempDir folder;
    const std::pair<std::string, QColor> colours[] = {{folder.file("red.png"), Qt::red},
                                                      {folder.file("blue.png"), Qt::blue}};
    for (const auto &picture : colours) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(picture.second);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.first)));
    }
    store().weixinImages.clear();
    for (int i = 0; i <= GridModelBase::PAGE_SIZE; ++i)
        store().weixinImages[QString("key%1").arg(i, 5, 10, QChar('0')).toStdString()] =
            colours[i == GridModelBase::PAGE_SIZE].first;
    page.updateUI();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QWidget *viewport = page.tableView()->viewport();
    auto *tiles = static_cast<GridItemDelegate *>(page.tableView()->itemDelegate());
    const QPoint firstPicture = GridItemDelegate::pictureRect(page.tableView()->visualRect(page.model->index(0, 0))).center();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    int paintsAtArrival = -1;
    QObject::connect(tiles, &GridItemDelegate::pictureReady, &counter, [&] { paintsAtArrival = counter.paints; });

    for (int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        if (shown == 1)
            page.nextPage();
        paintsAtArrival = -1;
        ASSERT_TRUE(testsupport::waitUntilProcessingEvents(
            [&] { return !tiles->decodingPictures() && paintsAtArrival >= 0 && counter.paints > paintsAtArrival; },
            std::chrono::seconds(20)))
            << "the grid repaints when its pictures arrive";
        EXPECT_EQ(viewport->grab().toImage().pixelColor(firstPicture), colours[shown].second);
    }
    page.firstPage();
    EXPECT_EQ(viewport->grab().toImage().pixelColor(firstPicture), Qt::red) << "kept pictures show at once";
}

TEST(PictureGridPages, DevicePhotosAndNoteAttachmentsComeFromTheStore)
{
    testsupport::TestResultSource source;
    source.store().localImages = {QByteArray("BM1"), QByteArray("BM2")};
    source.store().notesAttachItems = {{"Media/a.JPG", "/tmp/a.JPG", {}, 0}, {"Media/b.MOV", "/tmp/b.MOV", {}, 0}};
    DBPageLocalimg photos{source};
    photos.updateUI();
    std::vector<WchatAttachDataItem> tiles;
    photos.model->getData(tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1].caption, "2");
    EXPECT_EQ(tiles[1].imageBytes, "BM2");
    EXPECT_TRUE(tiles[1].filePath.isEmpty());

    DBPageBWLFujian attachments{source};
    attachments.updateUI();
    std::vector<NotesAttachDataItem> notes;
    attachments.model->getData(notes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].localPath, "/tmp/b.MOV");
    EXPECT_EQ(pagingBar(attachments), "1/1 ----");
    attachments.clearData();
    EXPECT_EQ(attachments.model->itemCount(), 0);
}

class AttachmentGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        resultstest::answerAccountRequests(results);
        results.resize(1080, 700);
    }

    std::map<std::string, std::string> attachments(int count)
    {
        std::map<std::string, std::string> files;
        for (int i = 0; i < count; ++i)
            files[QString("Documents/abc/Audio/%1.aud").arg(i, 4, 10, QChar('0')).toStdString()] =
                QString("/tmp/wx/%1.aud").arg(i).toStdString();
        return files;
    }
    bool exportEnabled() const
    {
        const bottomToolWidget *tool = results.getBottomTool();
        EXPECT_EQ(tool->exportSelButton->isEnabled(), tool->exportAllButton->isEnabled());
        return tool->exportAllButton->isEnabled();
    }

    testsupport::TestResultSource source;
    PageDetailDBWidget results{source};
    DBPageDetailWeixinFujian &page = *results.weixinAttachments();
};

TEST_F(AttachmentGrid, AnAccountWithoutAttachmentsShowsTheNotice)
{
    page.showAttachments(attachments(3));
    page.showAttachments({});
    EXPECT_FALSE(page.emptyNotice()->isHidden());
    EXPECT_TRUE(page.bottomBar()->isHidden());
    EXPECT_EQ(page.tableView()->model()->rowCount(), 0);
    EXPECT_EQ(pagingBar(page), "1/0 ----");
    EXPECT_EQ(page.emptyNotice()->geometry(), QRect(300, 140, 300, 240));
    page.resize(1008);
    EXPECT_EQ(page.emptyNotice()->geometry(), QRect(354, 140, 300, 240));
    EXPECT_EQ(page.tableView()->model()->columnCount(), 6);
}

TEST_F(AttachmentGrid, ManyAttachmentsPageAndEnableTheExports)
{
    EXPECT_FALSE(exportEnabled());
    std::map<std::string, std::string> files = attachments(500);
    files["thumb.video_thum"] = "/tmp/wx/thumb.video_thum";
    page.showAttachments(files);
    EXPECT_TRUE(exportEnabled());
    EXPECT_TRUE(page.emptyNotice()->isHidden());
    EXPECT_FALSE(page.bottomBar()->isHidden());
    EXPECT_EQ(pagingBar(page), "1/2 --++");
    EXPECT_EQ(captionAt(*page.tableView(), 0, 0), "0000.aud");
    results.show();
    page.bottomBar()->layout()->activate();
    EXPECT_TRUE(page.bottomBar()->rect().contains(page.nextButton()->geometry()))
        << page.nextButton()->geometry().bottom() << " in " << page.bottomBar()->height();

    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    EXPECT_EQ(pagingBar(page), "2/2 ++--");
    EXPECT_EQ(page.tableView()->model()->rowCount(), 1);
    EXPECT_EQ(captionAt(*page.tableView(), 0, 0), "thumb.video_thum");
    std::vector<WchatAttachDataItem> tiles;
    page.model->getData(tiles);
    EXPECT_EQ(tiles.back().filePath, "/tmp/wx/thumb.video_thum");

    page.switchUser();
    EXPECT_FALSE(exportEnabled());
    EXPECT_EQ(results.getCurrentSelIndex(), CategoryPage::WEIXIN_ATTACH_ACCOUNTS);
}

// Opening an account lists its attachments through the current backup.
TEST_F(AttachmentGrid, AttachmentsComeFromTheCurrentBackup)
{
    testsupport::TempDir folder;
    testsupport::BackupBuilder(folder.path())
        .info("iPhone", "F2LXK0QJHG7F", 700000000)
        .file("AppDomain-com.tencent.xin", "Documents/MM.sqlite", "")
        .writeManifestMbdb();
    using commom::details::backup_manage;
    const auto opened = commom::utils::singleton<backup_manage>::instance_ptr()->create(folder.path());
    ASSERT_NE(opened, nullptr);
    opened->init_app();
    std::shared_ptr<commom::details::app_wchat> reader;
    for (const auto &app : opened->apps)
        if (auto wchat = std::dynamic_pointer_cast<commom::details::app_wchat>(app))
            reader = wchat;
    ASSERT_NE(reader, nullptr);
    reader->attachments["Documents/full"] = attachments(501);
    const testsupport::ScopedBackupKey key(source, QString::fromStdString(folder.path()));

    wchat_account_info account;
    page.updateWXFujian("Documents/empty", account);
    EXPECT_FALSE(page.emptyNotice()->isHidden());
    EXPECT_EQ(page.model->itemCount(), 0);
    EXPECT_FALSE(exportEnabled());

    page.updateWXFujian("Documents/full", account);
    EXPECT_EQ(page.model->itemCount(), 501);
    EXPECT_EQ(pagingBar(page), "1/2 --++");
    EXPECT_TRUE(exportEnabled());
}

TEST_F(AttachmentGrid, WithoutARegisteredBackupOnlyTheTitleChanges)
{
    page.showAttachments(attachments(2));
    const testsupport::ScopedBackupKey key(source, "/no/such/backup");
    wchat_account_info account;
    account.nickName = "小明";
    page.updateWXFujian("abc", account);
    EXPECT_EQ(page.titleLabel()->text(), "当前显示微信 小明，如需要查看其它账号请点击右侧\"切换\"");
    EXPECT_EQ(page.model->itemCount(), 2);
}

} // namespace
