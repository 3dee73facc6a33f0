// Writes a picture of every window, page and dialog of the application into a
// folder, each named after what it shows:
//
//   gallery <folder>
//
// The application starts as it does for a user, in a temporary home and
// working folder, on the offscreen platform unless another one is given.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <vector>

#include "MsgDialog.h"
#include "OptionItem.h"
#include "Startup.h"
#include "TavrinWindow.h"
#include "TemporaryHome.h"

namespace {

struct Shot {
    const char *name;
    std::function<QPixmap()> take;
};

void settle(int ms = 200)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QPixmap windowWith(TavrinWindow &window, int toolPage, int bottomPage)
{
    window.changeToolPage(toolPage);
    window.changePage(bottomPage);
    settle();
    return window.grab();
}

QPixmap dialog(bool okOnly, const QString &title, const QString &text)
{
    auto *box = new MsgDialog;
    box->Init(okOnly);
    box->setDlgInfo(title, text);
    box->show();
    settle();
    QPixmap picture = box->grab();
    box->close();
    return picture;
}

QPixmap optionTabs()
{
    QWidget row;
    row.setFixedSize(360, 58);
    auto *tabs = new QHBoxLayout(&row);
    tabs->setMargin(0);
    tabs->setSpacing(0);
    const char *const items[][3] = {{":/new/image/res/hyh.png", ":/new/image/res/hy.png", "好友"},
                                    {":/new/image/res/qunh.png", ":/new/image/res/qun.png", "群"},
                                    {":/new/image/res/gzhh.png", ":/new/image/res/gzh.png", "公众账号"}};
    for (const auto &item : items) {
        auto *tab = new OptionItem(&row);
        tab->Init(item[0], item[1], item[2]);
        tab->setFixedHeight(58);
        tab->changeStatus(tabs->count() == 0);
        tabs->addWidget(tab);
    }
    row.show();
    settle();
    return row.grab();
}

// Every picture of the resource bundle on one sheet, with its name and size.
QPixmap resourceImages()
{
    const QStringList names = QDir(":/new/image/res").entryList(QDir::Files, QDir::Name);
    const int cell = 150, columns = 10, rowHeight = 120;
    QPixmap sheet(columns * cell, ((names.size() + columns - 1) / columns) * rowHeight);
    sheet.fill(QColor(200, 215, 230));
    QPainter painter(&sheet);
    QFont font("微软雅黑");
    font.setPixelSize(10);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QPixmap picture(":/new/image/res/" + names[i]);
        const QRect box((i % columns) * cell + 4, (i / columns) * rowHeight + 4, cell - 8, rowHeight - 22);
        const QPixmap shown = picture.width() > box.width() || picture.height() > box.height()
                                  ? picture.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  : picture;
        painter.drawPixmap(box.topLeft(), shown);
        painter.drawText(box.left(), box.bottom() + 14,
                         QString("%1 %2x%3").arg(names[i]).arg(picture.width()).arg(picture.height()));
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString out = QDir(QString::fromLocal8Bit(argc > 1 ? argv[1] : "screenshots")).absolutePath();
    QDir().mkpath(out);
    TemporaryHome home;

    int failures = 0;
    {
        QApplication app(argc, argv);
        RunningApplication running = startApplication(app);
        TavrinWindow &window = *running.window;
        settle(500);

        const std::vector<Shot> shots = {
            {"window_connect", [&] { return windowWith(window, 0, TavrinWindow::PAGE_CONNECT); }},
            {"window_backup_list", [&] { return windowWith(window, 0, TavrinWindow::PAGE_BACKUP_LIST); }},
            {"window_install_itunes", [&] { return windowWith(window, 0, TavrinWindow::PAGE_INSTALL_ITUNES); }},
            {"window_results", [&] { return windowWith(window, 1, TavrinWindow::PAGE_RESULTS); }},
            {"window_scanning", [&] { return windowWith(window, 2, TavrinWindow::PAGE_RESULTS); }},
            {"window_connected", [&] { return windowWith(window, 0, TavrinWindow::PAGE_CONNECTED); }},
            {"window_guide", [&] { return windowWith(window, 0, TavrinWindow::PAGE_GUIDE); }},
            {"window_tip", [&] { return windowWith(window, 0, TavrinWindow::PAGE_TIP); }},
            {"msgdialog_question",
             [] { return dialog(false, "Quelt苹果Loomfix", "你确认要返回吗？如果返回了，扫描的结果将不会保存"); }},
            {"msgdialog_notice", [] { return dialog(true, "温馨提示", "请勾选你需要导出的数据！"); }},
            {"option_tabs", optionTabs},
            {"resource_images", resourceImages},
        };
        for (const Shot &shot : shots) {
            const QString path = out + "/" + shot.name + ".png";
            if (!shot.take().save(path)) {
                std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(path));
        }
        stopApplication(running);
    }
    std::fflush(stdout);
    home.remove();
    finishProcess(failures == 0 ? 0 : 1);
}
