#include <cstdlib>

#include "app_ithmbs.h"
#include "app_mqq.h"
#include "app_wchat.h"
#include "backup.h"
#include "data_filter.h"

namespace commom {
namespace details {

template <typename Reader>
std::shared_ptr<Reader> backup::find_app()
{
    for (const auto &reader : readers()) {
        if (auto found = std::dynamic_pointer_cast<Reader>(reader))
            return found;
    }
    return nullptr;
}

template <typename Reader, typename Result>
void backup::copy_result(Result Reader::*member, Result &out)
{
    if (const auto reader = find_app<Reader>()) {
        const std::lock_guard<std::mutex> guard(reader->data_lock);
        out = (*reader).*member;
    }
}

std::shared_ptr<wchat_account> backup::find_wchat_account(const std::string &key)
{
    const auto reader = find_app<app_wchat>();
    return reader ? reader->get_wchat_account_ptr(key) : nullptr;
}

std::shared_ptr<mqq_account> backup::find_mqq_account(const std::string &uin)
{
    const auto reader = find_app<app_mqq>();
    return reader ? reader->get_mqq_account_ptr(uin) : nullptr;
}

void backup::list_all_contact(std::vector<address_detail> &out)
{
    copy_result(&app_contact::contacts, out);
}

std::vector<APP> backup::list_apps()
{
    init_app();
    std::vector<APP> kinds;
    for (const auto &reader : readers())
        kinds.push_back(get_app_type(reader));
    return kinds;
}

void backup::list_wchat_info(std::map<std::string, wchat_account_info> &out)
{
    init_app();
    if (const auto reader = find_app<app_wchat>())
        out = reader->list_wchat_accounts();
}

std::string backup::get_wchat_db_path(std::string key)
{
    const auto reader = find_app<app_wchat>();
    return reader ? reader->get_wchat_db_path(key) : "";
}

void backup::wchat_list_all_friends(std::string key, std::vector<WchatDataItem> &out)
{
    if (const auto account = find_wchat_account(key))
        account->list_friends(out);
}

void backup::wchat_list_all_chatrooms(std::string key, std::vector<WchatDataItem> &out)
{
    if (const auto account = find_wchat_account(key))
        account->list_chatrooms(out);
}

void backup::wchat_list_all_ghs(std::string key, std::vector<WchatDataItem> &out)
{
    if (const auto account = find_wchat_account(key))
        account->list_ghs(out);
}

void backup::wchat_list_all_unknowns(std::string key, std::vector<WchatDataItem> &out)
{
    if (const auto account = find_wchat_account(key))
        account->list_unknowns(out);
}

void backup::wchat_get_friend_record(std::string key, int contactId, std::vector<wc_msg_detail> &out, bool liveOnly)
{
    if (const auto account = find_wchat_account(key))
        data_filter::get_wchat_friend_records(account->get_target_db_path(), contactId, out, liveOnly);
}

bool backup::wchat_get_friend_record_html(std::string key, int contactId, std::string path, bool liveOnly,
                                          std::string mediaFolder, std::string mediaSubFolder, bool exportMode)
{
    const auto reader = find_app<app_wchat>();
    return reader && reader->get_wchat_friend_msg_html(key, contactId, path, liveOnly, mediaFolder,
                                                        mediaSubFolder, exportMode);
}

bool backup::wchat_get_lost_record_html(std::string key, int contactId, std::string path, bool flag)
{
    const auto reader = find_app<app_wchat>();
    return reader && reader->wchat_get_lost_record_html(key, contactId, path, flag);
}

void backup::wchat_get_headimg(std::string key, std::string folder)
{
    if (const auto account = find_wchat_account(key))
        account->get_all_headimg(folder);
}

void backup::wchat_list_all_photos(std::map<std::string, std::string> &out)
{
    copy_result(&app_wchat::photos, out);
}

void backup::wchat_list_attachments(std::string key, std::map<std::string, std::string> &out)
{
    const auto reader = find_app<app_wchat>();
    if (!reader)
        return;
    const std::lock_guard<std::mutex> guard(reader->data_lock);
    const auto found = reader->attachments.find(key);
    out = found == reader->attachments.end() ? std::map<std::string, std::string>() : found->second;
}

void backup::list_all_calendar(std::vector<CalendarDataItem> &out)
{
    copy_result(&app_calendar::calendar_items, out);
}

void backup::list_all_reminder(std::vector<RemindersDataItem> &out)
{
    copy_result(&app_calendar::reminder_items, out);
}

void backup::list_all_notes(std::vector<NotesDataItem> &out)
{
    copy_result(&app_note::note_items, out);
}

void backup::list_all_notes_attach(std::vector<NotesAttachDataItem> &out)
{
    copy_result(&app_note::attach_items, out);
}

void backup::list_all_message_items(std::vector<TextmsgDataItem> &out)
{
    copy_result(&app_message::message_items, out);
}

bool backup::message_get_record_html(int handle, std::string path, bool carvedOnly)
{
    const auto reader = find_app<app_message>();
    return reader && reader->message_get_record_html(handle, path, carvedOnly);
}

void backup::list_all_safari(std::vector<SafariDataItem> &out)
{
    copy_result(&app_safari::safari_items, out);
}

void backup::list_all_ithmbs(std::vector<QByteArray> &out)
{
    copy_result(&app_ithmbs::images, out);
}

void backup::mqq_list_all_photos(std::map<std::string, std::string> &out)
{
    copy_result(&app_mqq::photos, out);
}

void backup::mqq_get_friend_record(std::string uin, long long friendId, std::vector<mqq_msg_detail> &out)
{
    if (const auto reader = find_app<app_mqq>())
        data_filter::get_mqq_friend_records(reader->get_mqq_db_path(uin), std::strtoll(uin.c_str(), nullptr, 10),
                                            friendId, out, reader->get_mqq_db_log_path(uin));
}

void backup::mqq_get_group_record(std::string uin, long long groupId, std::vector<mqq_msg_detail> &out)
{
    if (const auto reader = find_app<app_mqq>())
        data_filter::get_mqq_group_records(reader->get_mqq_db_path(uin), std::strtoll(uin.c_str(), nullptr, 10),
                                           groupId, out, reader->get_mqq_db_log_path(uin));
}

bool backup::mqq_get_friend_record_html(std::string uin, long long friendId, std::string path, bool exportMode)
{
    const auto reader = find_app<app_mqq>();
    return reader && reader->mqq_get_friend_record_html(uin, friendId, path, exportMode);
}

bool backup::mqq_get_group_record_html(std::string uin, long long groupId, std::string path, bool exportMode)
{
    const auto reader = find_app<app_mqq>();
    return reader && reader->mqq_get_group_record_html(uin, groupId, path, exportMode);
}

void backup::list_mqq_info(std::map<std::string, mqq_account_detail> &out)
{
    if (const auto reader = find_app<app_mqq>())
        out = reader->list_mqq_accounts();
}

void backup::mqq_list_all_friends(std::string uin, std::map<long long, mqq_detail> &out)
{
    if (const auto account = find_mqq_account(uin))
        account->list_all_friends(out);
}

void backup::mqq_list_all_groups(std::string uin, std::map<long long, mqq_detail> &out)
{
    if (const auto account = find_mqq_account(uin))
        account->list_all_groups(out);
}

void backup::mqq_list_all_discuss(std::string uin, std::map<long long, mqq_detail> &out)
{
    if (const auto account = find_mqq_account(uin))
        account->list_all_discussgrps(out);
}

std::shared_future<void> backup::mqq_get_headimg(std::string uin, std::string folder)
{
    const auto account = find_mqq_account(uin);
    return account ? account->get_all_headimg(folder) : std::shared_future<void>();
}

void backup::list_all_otherphotos(std::map<std::string, std::string> &out)
{
    const std::lock_guard<std::mutex> guard(results_lock);
    out = other_photos;
}

} // namespace details
} // namespace commom
