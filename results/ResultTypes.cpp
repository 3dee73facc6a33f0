#include "ResultTypes.h"

#include <QMetaType>

#include "DBPageConnect.h"
#include "QQModel.h"
#include "WchatModel.h"
#include "app_calendar.h"
#include "app_message.h"
#include "app_note.h"
#include "app_safari.h"

void registerResultTypes()
{
    qRegisterMetaType<TextmsgDataItem>("TextmsgDataItem");
    qRegisterMetaType<ConnectDataItem>("ConnectDataItem");
    qRegisterMetaType<SafariDataItem>("SafariDataItem");
    qRegisterMetaType<NotesDataItem>("NotesDataItem");
    qRegisterMetaType<NotesAttachDataItem>("NotesAttachDataItem");
    qRegisterMetaType<CalendarDataItem>("CalendarDataItem");
    qRegisterMetaType<RemindersDataItem>("RemindersDataItem");
    qRegisterMetaType<QQModelItem>("QQModelItem");
    qRegisterMetaType<WchatDataItem>("WchatDataItem");
}
