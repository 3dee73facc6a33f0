#include "DBPageWeixin.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "HeadImageCache.h"
#include "ResultSource.h"

DBPageWeixin::DBPageWeixin(ResultSource &source, QWidget *parent)
    : WeixinChooserPage(source, parent, false, ":/new/image/res/btn-chakan-04.png")
{
    viewButton->setEnabled(false);
    connect(table, &QTableWidget::cellClicked, this, &DBPageWeixin::cellClicked);
    connect(&source, &ResultSource::weixinHeadImageReady, this, &DBPageWeixin::updateHeadImg);
    connect(&source, &ResultSource::weixinProgress, this, [this](std::string key, int percent) {
        if (!key.empty())
            updateHandleProgress(key, percent);
    });
}

void DBPageWeixin::updateHandleProgress(std::string key, int value)
{
    const int r = rowOfKey(key);
    if (accountCount() < 1 || r < 0 || !statusBar(r))
        return;
    if (value != DONE) {
        if (value >= 0 && value <= DONE)
            statusBar(r)->setValue(value);
        return;
    }
    setDone(r);
    if (table->currentRow() == r)
        viewButton->setEnabled(true);
    requestHeadImages(key, table->item(r, ID_COLUMN)->text());
}

void DBPageWeixin::requestHeadImages(const std::string &key, const QString &name)
{
    const QString folder = HeadImageCache::wxAccountFolder(name);
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    if (const auto backup = source.currentBackup())
        backup->wchat_get_headimg(key, folder.toUtf8().toStdString());
}

void DBPageWeixin::cellClicked(int row, int)
{
    if (accountCount() == 0 || row > accountCount() || !statusBar(row))
        return;
    viewButton->setEnabled(statusBar(row)->value() == DONE);
}
