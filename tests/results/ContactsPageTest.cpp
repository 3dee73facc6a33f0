#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "ContactRecords.h"
#include "DBPageConnect.h"
#include "TestResultSource.h"
#include "app_contact.h"
#include "ui_contact_view.h"

namespace {

using testsupport::contactRecord;

TEST(ContactRows, JoinLastAndFirstNameAndAddTheDisplayNameInParentheses)
{
    const struct {
        address_detail record;
        QString name;
    } cases[] = {
        {contactRecord("张", "三", "", {}, 1), "张三"},
        {contactRecord("张", "三", "老张", {}, 1), "张三（老张）"},
        {contactRecord("", "", "Boss", {}, 1), "（Boss）"},
        {contactRecord("Hickman", "Josh", "", {}, 1), "Hickman Josh"},
        {contactRecord("Hickman", "Josh", "JH", {}, 1), "Hickman Josh（JH）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(connectRowOf(c.record).name, c.name) << c.name.toStdString();

    address_detail company = contactRecord("", "", "", {"4008895588"}, 1);
    company.organization = "Acme Bank";
    EXPECT_EQ(connectRowOf(company).name, "Acme Bank");
}

class ContactsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        store().contactDetails = {
            contactRecord("张", "三", "", {"13800138000", "010-5555"}, 1, "zhang@example.com"),
            contactRecord("李", "四", "", {"13900139000"}, 9),
            contactRecord("", "Ann", "", {}, 1),
            contactRecord("", "", "Boss", {""}, 3),
        };
        page.setFixedHeight(500);
        page.show();
        page.updateUI();
    }

    DBHolder &store() { return source.store(); }
    QStringList shown() const
    {
        std::vector<ConnectDataItem> rows;
        page.model->getData(rows);
        QStringList names;
        for (const ConnectDataItem &row : rows)
            names << row.name + (row.checkState == Qt::Checked ? "+" : "");
        return names;
    }
    void clickRow(int row)
    {
        QTableView *view = page.tableView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page.model->index(row, 0)).center());
    }

    testsupport::TestResultSource source;
    DBPageConnect page{source};
};

// Names sort from the highest code unit down: full-width parentheses come
// before ideographs, which come before Latin letters.
TEST_F(ContactsPage, SearchAndHideBoxEachStartFromEveryContact)
{
    const struct {
        const char *what;
        std::function<void(DBPageConnect &)> act;
        QStringList expected;
    } cases[] = {
        {"loaded", [](DBPageConnect &) {}, {"（Boss）", "李四", "张三", "Ann"}},
        {"any phone number", [](DBPageConnect &p) { p.searchBox()->setText("5555"); }, {"张三"}},
        {"case-sensitive name", [](DBPageConnect &p) { p.searchBox()->setText("ann"); }, {}},
        {"name", [](DBPageConnect &p) { p.searchBox()->setText("Ann"); }, {"Ann"}},
        {"hide box", [](DBPageConnect &p) { QTest::mouseClick(p.hideBox(), Qt::LeftButton); }, {"（Boss）", "李四"}},
        {"search ignores the hide box",
         [](DBPageConnect &p) {
             QTest::mouseClick(p.hideBox(), Qt::LeftButton);
             p.searchBox()->setText("张");
         },
         {"张三"}},
        {"unticking ignores the search",
         [](DBPageConnect &p) {
             p.searchBox()->setText("张");
             QTest::mouseClick(p.hideBox(), Qt::LeftButton);
             QTest::mouseClick(p.hideBox(), Qt::LeftButton);
         },
         {"（Boss）", "李四", "张三", "Ann"}},
    };
    for (const auto &c : cases) {
        c.act(page);
        EXPECT_EQ(shown(), c.expected) << c.what;
        page.searchBox()->clear();
        page.hideBox()->setChecked(false);
        page.hiderecordClick(false);
    }
}

TEST_F(ContactsPage, AClickFlipsTheTickAndShowsTheContact)
{
    contact_view *panel = page.panel;
    EXPECT_EQ(panel->ui->nameLabel->text(), "（Boss）");
    EXPECT_EQ(panel->ui->phoneLabel->text(), "");

    clickRow(2);
    EXPECT_EQ(panel->ui->nameLabel->text(), "张三");
    EXPECT_EQ(panel->ui->phoneLabel->text(), "13800138000");
    EXPECT_EQ(panel->ui->mailLabel->text(), "zhang@example.com");
    EXPECT_EQ(shown(), QStringList({"（Boss）", "李四", "张三+", "Ann"}));

    // Ticks live in the rows: they survive a search, and select-all reaches
    // only the rows shown.
    page.searchBox()->setText("李");
    page.selectAll(true);
    page.searchBox()->clear();
    EXPECT_EQ(shown(), QStringList({"（Boss）", "李四+", "张三+", "Ann"}));
    clickRow(2);
    EXPECT_EQ(shown(), QStringList({"（Boss）", "李四+", "张三", "Ann"}));
}

// A refresh lists the new contacts only, even after a search had put rows aside.
TEST_F(ContactsPage, ARefreshDropsTheRowsAnEarlierSearchHid)
{
    page.searchBox()->setText("李");
    store().contactDetails = {contactRecord("王", "五", "", {}, 1)};
    page.updateUI();
    EXPECT_EQ(shown(), QStringList({"王五"}));
    page.searchBox()->clear();
    EXPECT_EQ(shown(), QStringList({"王五"}));

    page.clearData();
    EXPECT_EQ(page.model->rowCount(), 0);
    EXPECT_EQ(page.panel->ui->nameLabel->text(), "王五");
}

TEST_F(ContactsPage, DeletedContactsAreDrawnRed)
{
    store().contactDetails = {contactRecord("", "", "删除的联系人", {}, 9)};
    page.updateUI();
    const QImage picture = page.tableView()->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < RecordItemDelegate::ROW_HEIGHT; ++y)
        for (int x = 0; x < picture.width(); ++x)
            red += picture.pixelColor(x, y) == QColor(220, 0, 0);
    EXPECT_GT(red, 0);
}

TEST(ContactPanel, ShowsBackupTextAsPlainText)
{
    contact_view panel;
    ConnectDataItem item;
    item.name = "<b>bold</b>";
    item.phones = {"<i>1</i>"};
    item.email = "<a href=\"x\">m</a>";
    panel.updateItem(&item);
    for (QLabel *label : {panel.ui->nameLabel, panel.ui->phoneLabel, panel.ui->mailLabel})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_EQ(panel.ui->mailLabel->text(), "<a href=\"x\">m</a>");
}

} // namespace
