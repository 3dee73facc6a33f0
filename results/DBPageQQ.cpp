#include "DBPageQQ.h"

#include <QDir>
#include <QTableWidget>

#include "DBHolder.h"
#include "HeadImageCache.h"
#include "ResultSource.h"

DBPageQQ::DBPageQQ(ResultSource &source, QWidget *parent)
    : AccountChooserPage(source, parent, Form{tr("已检测到你手机登录过的QQ号，请选择你需要恢复的QQ号："),
                                      {tr("头像"), tr("QQ号"), tr("状态")},
                                      {80, 200, 120},
                                      QSize(402, 242),
                                      70,
                                      ":/new/image/res/btn-chakan-04.png",
                                      false})
{
    table->setRowCount(MAX_ACCOUNTS + 1);
    setTitleRow();
    for (int r = TITLE_ROW; r <= MAX_ACCOUNTS; ++r)
        dressRow(r);
    connect(&source, &ResultSource::qqHeadImageReady, this, &DBPageQQ::updateHeadImg);
    whenReady(source, ResultCategory::QQ, this);
}

bool DBPageQQ::insertLoginedQQ(const mqq_account_detail *detail)
{
    if (accountCount() >= MAX_ACCOUNTS)
        return false;
    addAccountRow(QString::fromStdString(detail->uin), true);
    return true;
}

void DBPageQQ::updateUI()
{
    const auto backup = source.currentBackup();
    for (const auto &account : source.store().qqAccounts) {
        insertLoginedQQ(&account.second);
        // The reader names its folders after the number: only a number that
        // is one folder name gets them.
        const QString folder = HeadImageCache::qqAccountFolder(QString::fromStdString(account.second.uin));
        if (folder.isEmpty())
            continue;
        QDir().mkpath(folder);
        if (backup)
            backup->mqq_get_headimg(account.first, HeadImageCache::qqBaseFolder().toUtf8().toStdString());
    }
}

void DBPageQQ::updateHeadImg(std::string key)
{
    const auto &accounts = source.store().qqAccounts;
    const auto found = accounts.find(key);
    if (found == accounts.end())
        return;
    const int r = rowOf(found->second.uin);
    if (r >= 0)
        showHeadImage(r, HeadImageCache::qqAccountImage(QString::fromStdString(found->second.uin)));
}

void DBPageQQ::clearData()
{
    for (int r = TITLE_ROW + 1; r <= accountCount(); ++r) {
        dropCellWidget(r, 0);
        dropCellWidget(r, table->columnCount() - 1);
        table->item(r, ID_COLUMN)->setText(QString());
    }
    forgetAccounts();
}
