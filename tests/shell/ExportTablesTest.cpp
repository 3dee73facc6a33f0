// The five record tables, byte for byte: head, header row, one escaped row per
// item, end; all on one line.
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "ExportTables.h"
#include "ScopedFileSizeLimit.h"
#include "TempDir.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

const std::string HEAD = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta http-equiv=\"X-UA-"
                         "Compatible\" content=\"IE=edge\">" +
                         std::string(28, ' ') +
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title></title>"
                         "</head><body>";
const std::string END = "</table></body></html>";
// The head's length in characters, blanks included.
const int HEAD_CHARACTERS = 236;

struct TableCase {
    const char *name;
    std::function<bool(const QString &)> write;
    std::string header;
    std::string rows;
};

ConnectDataItem contact(const char *name, std::vector<std::string> phones, const char *email)
{
    ConnectDataItem item;
    item.name = QString::fromUtf8(name);
    item.phones = std::move(phones);
    item.email = email;
    return item;
}

const TableCase CASES[] = {
    {"contacts",
     [](const QString &path) {
         return writeContactsTable(path, {contact("张三", {"138 0013", "+86 139"}, "zs@example.org"),
                                          contact("<b>Wang & Co</b>", {}, "")});
     },
     "<table border=\"1\"><tr><td>姓名</td><td>电话号码</td><td>邮箱</td></tr>",
     "<tr><td>张三</td><td>138 0013 +86 139 </td><td>zs@example.org</td></tr>"
     "<tr><td>&lt;b&gt;Wang &amp; Co&lt;/b&gt;</td><td></td><td></td></tr>"},
    {"notes",
     [](const QString &path) {
         return writeNotesTable(path, {{"a</td><td>b", "<b>bold</b>\nline 2", "2021-03-01 09:00:00", 2}});
     },
     "<table border=\"1\"><tr><td>标题</td><td>内容</td><td>创建时间</td></tr>",
     "<tr><td>a&lt;/td&gt;&lt;td&gt;b</td><td>&lt;b&gt;bold&lt;/b&gt;\nline 2</td><td>2021-03-01 09:00:00</td></tr>"},
    {"calendar",
     [](const QString &path) {
         return writeCalendarTable(path, {{"Dentist", "not exported", "changed", "from", "to", 0}});
     },
     "<table border=\"1\"><tr><td>标题</td><td>创建时间</td><td>起始时间</td><td>结束时间</td></tr>",
     "<tr><td>Dentist</td><td>changed</td><td>from</td><td>to</td></tr>"},
    {"reminders",
     [](const QString &path) {
         return writeRemindersTable(path, {{"Buy \"milk\"", "not exported", "made", "done", true, 2}});
     },
     "<table border=\"1\"><tr><td>标题</td><td>创建时间</td><td>完成时间</td></tr>",
     "<tr><td>Buy &quot;milk&quot;</td><td>made</td><td>done</td></tr>"},
    {"safari",
     [](const QString &path) {
         return writeSafariTable(path, {{"<script>alert(1)</script>", "https://e.x/?a=1&b=2", "2020-01-05 10:00:00", 2}});
     },
     "<table border=\"1\"><tr><td>标题</td><td>浏览时间</td><td>地址</td></tr>",
     "<tr><td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>2020-01-05 10:00:00</td><td>https://e.x/?a=1&amp;b=2</td>"
     "</tr>"},
};

TEST(ExportTables, EachTableIsWrittenByteForByteWithEscapedCells)
{
    TempDir dir;
    for (const TableCase &table : CASES) {
        const std::string path = dir.file(std::string(table.name) + ".html");
        // An earlier file of the path is replaced, not appended to.
        testsupport::writeFile(path, std::string(5000, 'x'));
        ASSERT_TRUE(table.write(QString::fromStdString(path))) << table.name;
        EXPECT_EQ(readFile(path), HEAD + table.header + table.rows + END) << table.name;
    }
}

TEST(ExportTables, NoItemsGiveTheHeaderRowAlone)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("notes.html"));
    ASSERT_TRUE(writeNotesTable(path, {}));
    const std::string written = readFile(path.toStdString());
    EXPECT_EQ(written, HEAD + "<table border=\"1\"><tr><td>标题</td><td>内容</td><td>创建时间</td></tr>" + END);
    EXPECT_EQ(QString::fromUtf8(written.c_str()).indexOf("<table"), HEAD_CHARACTERS) << "the head as written";
}

TEST(ExportTables, AFileThatCannotBeOpenedIsAFailure)
{
    TempDir dir;
    EXPECT_FALSE(writeSafariTable(QString::fromStdString(dir.file("missing/safari.html")), {}));
    EXPECT_FALSE(writeSafariTable(QString::fromStdString(dir.path()), {})) << "a folder of that name";
}

// On a full disk the table fails and yesterday's table stays whole.
TEST(ExportTables, AFailedWriteLeavesTheEarlierFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("notes.html");
    const std::string earlier(3000, 'e');
    testsupport::writeFile(path, earlier);
    const std::vector<NotesDataItem> notes(100, NotesDataItem{"title", QString(100, 'c'), "2020-01-01 00:00:00", 0});
    bool written = true;
    {
        testsupport::ScopedFileSizeLimit full(4096);
        written = writeNotesTable(QString::fromStdString(path), notes);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(earlier, readFile(path));
}

} // namespace
