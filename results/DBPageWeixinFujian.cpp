#include "DBPageWeixinFujian.h"

#include "EventHandler.h"
#include "GlobalManager.h"

DBPageWeixinFujian::DBPageWeixinFujian(QWidget *parent) : WeixinChooserPage(parent, true, QString()) {}

void DBPageWeixinFujian::dirClick()
{
    GlobalManager::Instance()->getEventHandler()->viewWeixinFJRecord();
}
