#ifndef LOOMFIX_BACKUP_APP_MESSAGE_H
#define LOOMFIX_BACKUP_APP_MESSAGE_H

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <QMetaType>
#include <QString>

#include "app.h"
#include "app_contact.h"

namespace quelt {
namespace sqlite {
namespace baseapi {
class StatementRow;
}
} // namespace sqlite
} // namespace quelt

// One conversation as the result browser lists it.
struct TextmsgDataItem {
    int handleId = 0;
    QString name;
    QString lastDate;
    QString countText;
    int checkState = 0;
    bool deleted = false;
};
Q_DECLARE_METATYPE(TextmsgDataItem)

namespace commom {
namespace details {

// One message as the messages reader keeps it.
struct sms_detail {
    int handle_id = 0;
    std::string address;
    std::string country;
    int rc_sms_id = 0;
    int obtain_way = 0;
    std::string content;
    std::string service;
    std::string date;
    std::string spare_text;
    int date_read = 0;
    bool is_from_me = false;
    bool is_read = false;
    bool is_sent = false;
};

// Reader of the SMS and iMessage database, carved messages included.
class app_message : public app {
public:
    explicit app_message(std::string dir);
    ~app_message() override = default;
    // Carves the message database and lists its conversations.
    void seek(std::string key) override;
    // Writes the conversation of one handle as an HTML page.
    bool message_get_record_html(int handle, std::string path, bool carvedOnly);

    std::string dir;
    // Guarded by data_lock: message_groups, message_items. contact_list is
    // the scan thread's alone.
    std::map<int, std::vector<sms_detail>> message_groups;
    std::vector<TextmsgDataItem> message_items;
    std::vector<address_detail> contact_list;
    // The names of the group chats among message_groups, by their keys.
    std::map<int, QString> chat_names;

    // A group chat's messages are kept under a key of their own: the chat's
    // ROWID negated, apart from every handle.
    static int group_chat_key(long long chatId);
    static bool is_group_chat(int key);

protected:
    // Reads the conversations from the carver's result database; a failed
    // query is reported as a step message and adds nothing.
    void read_conversations(void *resultDb);

private:
    using conversation_map = std::map<int, std::vector<sms_detail>>;
    // The messages as the result database gives them: those of a handle or
    // a group chat by its key, those without either apart, since each is a
    // conversation of its own whose number follows from its date.
    struct unordered_messages {
        std::unordered_map<int, std::vector<sms_detail>> by_handle;
        // The most messages a handle or group chat can hold, as the result
        // database counts them: each list then takes its room at once.
        std::unordered_map<int, size_t> expected;
        // One message each.
        std::vector<std::vector<sms_detail>> without_handle;
        // Whether each message without a handle is listed.
        std::vector<bool> without_handle_kept;
    };
    static void expect_conversation_sizes(void *resultDb, unordered_messages &messages);
    // Adds one row of the result view to the messages; rows whose handle is
    // neither a number nor empty, and rows dated 2001 or earlier, are left
    // out.
    static void add_message(const quelt::sqlite::baseapi::StatementRow &row, unordered_messages &messages);
    // Each conversation newest first. Messages without a handle and outside
    // a group chat are numbered on above every handle, newest first, the
    // left-out ones included, one conversation each.
    static conversation_map ordered_conversations(unordered_messages &messages);
    // Appends the conversations to message_groups.
    void join_conversations(conversation_map &conversations);
    void add_items();
    std::vector<sms_detail> conversation_of(int handle) const;
    void name_group_chats(void *resultDb);
    QString conversation_name(const sms_detail &newest) const;
    // The contact whose number matches the address, else the address.
    QString sender_name(const std::string &utf8Address) const;
    QString group_sender(const sms_detail &message) const;
};

} // namespace details
} // namespace commom

#endif
