#include "DBPageWeixinFujian.h"

#include "ResultSource.h"

DBPageWeixinFujian::DBPageWeixinFujian(ResultSource &source, QWidget *parent)
    : WeixinChooserPage(source, parent, true, QString())
{
    connect(&source, &ResultSource::weixinHeadImageReady, this, &DBPageWeixinFujian::updateHeadImg);
}
