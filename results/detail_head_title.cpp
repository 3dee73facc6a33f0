#include "detail_head_title.h"

#include <QFontMetrics>
#include <QPixmap>

#include "HeadImageCache.h"
#include "ui_detail_head_title.h"

namespace {

const int PICTURE_SIZE = 46;
const int WX_NAME_WIDTH = 200;
const int WX_SIGN_WIDTH = 360;
const char UNKNOWN_HEAD[] = ":/new/image/res/unknown.png";

QFont panelFont()
{
    QFont font;
    font.setFamily("微软雅黑");
    font.setPointSize(12);
    return font;
}

} // namespace

detail_head_title::detail_head_title(QWidget *parent) : QWidget(parent), ui(new Ui_detail_head_title)
{
    ui->setupUi(this);
    setFont(panelFont());
}

detail_head_title::~detail_head_title() = default;

void detail_head_title::resizeWidth(int w)
{
    setFixedWidth(w);
}

void detail_head_title::setLabelText(QString text)
{
    ui->accountLabel->setText(text);
}

void detail_head_title::updateInfo(const mqq_account_detail &account, const QQModelItem *row, bool isFriend)
{
    ui->nicknameLabel->setText(row->name.isEmpty() ? tr("未知") : row->name);
    const QString uin = QString::fromStdString(account.uin);
    const QString path = isFriend ? HeadImageCache::qqFriendImage(uin, row->uin)
                                  : HeadImageCache::qqGroupImage(uin, row->uin);
    // A missing picture leaves the label empty rather than showing the last one.
    QPixmap picture(path);
    if (!picture.isNull())
        picture = picture.scaled(PICTURE_SIZE, PICTURE_SIZE);
    ui->iconLabel->setPixmap(picture);
    ui->uinLabel->setText(QString::number(row->uin));
}

void detail_head_title::updateWXInfo(const wchat_account_info &account, const WchatDataItem *row)
{
    const QFontMetrics metrics(panelFont());
    ui->nicknameLabel->setText(row->name.isEmpty()
                                   ? tr("未知")
                                   : metrics.elidedText(row->name, Qt::ElideLeft, WX_NAME_WIDTH, Qt::TextShowMnemonic));
    QPixmap picture(HeadImageCache::wxContactImage(QString::fromStdString(account.usrName), row->id));
    if (picture.isNull())
        picture.load(UNKNOWN_HEAD);
    ui->iconLabel->setPixmap(picture);
    ui->uinLabel->setText(metrics.elidedText(row->sign, Qt::ElideRight, WX_SIGN_WIDTH, Qt::TextShowMnemonic));
}
