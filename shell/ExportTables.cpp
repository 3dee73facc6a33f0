#include "ExportTables.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>

#include "output_file.h"

namespace {

const char *const TABLE_HEAD =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta http-equiv=\"X-UA-Compatible\" "
    "content=\"IE=edge\">                            <meta name=\"viewport\" content=\"width=device-width, "
    "initial-scale=1\"><title></title></head><body>";
const char *const TABLE_END = "</table></body></html>";

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// cells gives the texts of an item's row.
template <typename Item, typename Cells>
bool writeTable(const QString &path, const QString &startAndHeader, const std::vector<Item> &items, Cells cells)
{
    output_file file;
    if (!file.open(path, QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(file.device());
    out.setCodec("utf8");
    out << TABLE_HEAD << startAndHeader;
    for (const Item &item : items) {
        out << "<tr><td>";
        bool first = true;
        for (const QString &cell : cells(item)) {
            if (!first)
                out << "</td><td>";
            out << cell.toHtmlEscaped();
            first = false;
        }
        out << "</td></tr>";
    }
    out << TABLE_END;
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

} // namespace

bool writeContactsTable(const QString &path, const std::vector<ConnectDataItem> &items)
{
    return writeTable(path, QObject::tr("<table border=\"1\"><tr><td>姓名</td><td>电话号码</td><td>邮箱</td></tr>"),
                      items, [](const ConnectDataItem &item) {
                          QString phones;
                          for (const std::string &phone : item.phones)
                              phones += fromUtf8(phone) + " ";
                          return QStringList{item.name, phones, fromUtf8(item.email)};
                      });
}

bool writeNotesTable(const QString &path, const std::vector<NotesDataItem> &items)
{
    return writeTable(path, QObject::tr("<table border=\"1\"><tr><td>标题</td><td>内容</td><td>创建时间</td></tr>"),
                      items, [](const NotesDataItem &item) {
                          return QStringList{item.title, item.content, item.createTime};
                      });
}

bool writeCalendarTable(const QString &path, const std::vector<CalendarDataItem> &items)
{
    return writeTable(
        path,
        QObject::tr("<table border=\"1\"><tr><td>标题</td><td>创建时间</td><td>起始时间</td><td>结束时间</td></tr>"),
        items, [](const CalendarDataItem &item) {
            return QStringList{item.title, item.createTime, item.startTime, item.endTime};
        });
}

bool writeRemindersTable(const QString &path, const std::vector<RemindersDataItem> &items)
{
    return writeTable(path,
                      QObject::tr("<table border=\"1\"><tr><td>标题</td><td>创建时间</td><td>完成时间</td></tr>"),
                      items, [](const RemindersDataItem &item) {
                          return QStringList{item.title, item.createTime, item.completeTime};
                      });
}

bool writeSafariTable(const QString &path, const std::vector<SafariDataItem> &items)
{
    return writeTable(path,
                      QObject::tr("<table border=\"1\"><tr><td>标题</td><td>浏览时间</td><td>地址</td></tr>"),
                      items, [](const SafariDataItem &item) {
                          return QStringList{item.title, item.visitTime, item.url};
                      });
}
