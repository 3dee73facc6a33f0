#ifndef LOOMFIX_RESULTS_DBHOLDER_H
#define LOOMFIX_RESULTS_DBHOLDER_H

#include <QByteArray>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app_calendar.h"
#include "app_contact.h"
#include "app_message.h"
#include "app_note.h"
#include "app_safari.h"
#include "backup_detail.h"
#include "backup_manage.h"
#include "chat_records.h"

// The one store of what the user interface shows: the computer's backups and
// devices, and the results of the scan being shown, as copies. Owned by
// the application; used on the user-interface thread.
class DBHolder {
public:
    // Empties the scan results; the backups, devices and attached devices stay.
    void clearData();

    std::unordered_map<std::string, std::shared_ptr<backup_detail>> backupDetails;
    std::vector<phone_info> phoneList;
    std::set<std::string> attachedUdids;
    std::map<std::string, wchat_account_info> weixinAccounts;
    std::map<std::string, mqq_account_detail> qqAccounts;
    std::map<std::string, std::string> otherImages;
    std::map<std::string, std::string> qqImages;
    std::map<std::string, std::string> weixinImages;
    std::vector<SafariDataItem> safariItems;
    std::vector<QByteArray> localImages;
    std::vector<address_detail> contactDetails;
    std::vector<TextmsgDataItem> messageItems;
    std::vector<RemindersDataItem> remindersItems;
    std::vector<NotesDataItem> notesItems;
    std::vector<NotesAttachDataItem> notesAttachItems;
    std::vector<CalendarDataItem> calendarItems;
};

#endif
