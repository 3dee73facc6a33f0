#include "DBHolder.h"

void DBHolder::clearData()
{
    weixinAccounts.clear();
    qqAccounts.clear();
    otherImages.clear();
    qqImages.clear();
    weixinImages.clear();
    safariItems.clear();
    localImages.clear();
    contactDetails.clear();
    messageItems.clear();
    remindersItems.clear();
    notesItems.clear();
    notesAttachItems.clear();
    calendarItems.clear();
}
