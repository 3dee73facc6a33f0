#include "app_message.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <unordered_map>

#include <QTextStream>

#include "carve/Entity.h"
#include "common/Incident.h"
#include "carve/SeekProgressIndicator.h"
#include "sms/SmsSeeker.h"
#include "sqlite/SqliteAssistant.h"
#include "despatch.h"
#include "html_text.h"
#include "output_file.h"
#include "reader_database.h"

namespace commom {
namespace details {

using quelt::common::Incident;
using quelt::sqlite::SeekProgressIndicator;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::baseapi::StatementRow;

namespace {

const char *const PAGE_HEAD =
    "<!DOCTYPE html>            <html lang=\"en\">            <head>            <meta charset=\"utf-8\">"
    "            <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
    "            <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "            <title></title>            <link href=\"css/bootstrap.css\" rel=\"stylesheet\">"
    "            <link href=\"css/stylesms.css\" rel=\"stylesheet\">"
    "            <script src=\"js/jquery-1.11.3.min.js\"></script>            </head>"
    "            <body style=\"background: #f6f6f6;\">            <div class=\"container\">";
// How a message of the result database was found: read live, or carved.
const int OBTAIN_WAY_LIVE = quelt::sqlite::Entity::OBTAIN_WAY_QUERIED;
const int OBTAIN_WAY_CARVED = quelt::sqlite::Entity::OBTAIN_WAY_SEEKED;

// "exsit" is the text the user interface and its logs know; it stays.
const char *const NO_FILE = "sms not exsit";
const char *const NO_DATABASE = "sms.db not exsit";
// Messages without a handle are numbered from here on, one conversation each.
const int NO_HANDLE_BASE = 800000;
// Shorter numbers (service numbers and the like) name no contact.
const int MIN_PHONE_LENGTH = 7;

// The result rows in the order of the result table, with no sort: the
// reader orders them itself, by their date texts, newest first, and rows of
// equal dates stay in this order.
const char *const SQL_MESSAGES =
    "SELECT handleId, id, country, rcSmsId, obtainWay, content, service, date, dateRead, isFromMe, isRead, "
    "isSent, chatId FROM ISMS_ShortMessage ORDER BY rcSmsId";

// The group chats that hold messages: display name and member addresses,
// members in the phone's order.
const char *const SQL_GROUP_CHATS =
    "SELECT C.chatId, C.displayName, H.id FROM ISMS_Chat C LEFT JOIN ISMS_ChatHandle CH ON CH.chatId = "
    "C.chatId LEFT JOIN ISMS_Handle H ON H.handleId = CH.handleId WHERE C.chatId IN (SELECT chatId FROM "
    "ISMS_MessageChat) ORDER BY C.chatId, CH.rowid";
enum chat_column { CHAT_ID, CHAT_DISPLAY_NAME, CHAT_MEMBER };

// How many messages each handle and group chat holds at most: the handles'
// counts are taken before duplicates go. A count is never more than the
// highest message number.
const char *const SQL_CONVERSATION_SIZES =
    "SELECT 0, handleId, min(smsNum, (SELECT ifnull(max(rcSmsId), 0) FROM ISMS_Message)) FROM ISMS_Handle "
    "UNION ALL SELECT 1, chatId, count(*) FROM ISMS_MessageChat GROUP BY chatId";
enum size_column { SIZE_OF_CHAT, SIZE_KEY, SIZE_MESSAGES };
const char *const MEMBER_SEPARATOR = ", ";

// The columns of SQL_MESSAGES.
enum column {
    COL_HANDLE_ID,
    COL_ADDRESS,
    COL_COUNTRY,
    COL_RC_SMS_ID,
    COL_OBTAIN_WAY,
    COL_CONTENT,
    COL_SERVICE,
    COL_DATE,
    COL_DATE_READ,
    COL_IS_FROM_ME,
    COL_IS_READ,
    COL_IS_SENT,
    COL_CHAT_ID,
};

void set_text(std::string &field, const StatementRow &row, int column)
{
    if (row.isText(column))
        field = row.text(column);
}

void set_number(int &field, const StatementRow &row, int column)
{
    if (row.isInteger(column))
        field = static_cast<int>(row.integer(column));
}

void set_flag(bool &field, const StatementRow &row, int column)
{
    if (row.isInteger(column))
        field = row.integer(column) != 0;
}

void read_message(sms_detail &message, int handle, const StatementRow &row)
{
    message.handle_id = handle;
    set_text(message.address, row, COL_ADDRESS);
    set_text(message.country, row, COL_COUNTRY);
    set_number(message.rc_sms_id, row, COL_RC_SMS_ID);
    set_number(message.obtain_way, row, COL_OBTAIN_WAY);
    set_text(message.content, row, COL_CONTENT);
    set_text(message.service, row, COL_SERVICE);
    set_text(message.date, row, COL_DATE);
    set_number(message.date_read, row, COL_DATE_READ);
    set_flag(message.is_from_me, row, COL_IS_FROM_ME);
    set_flag(message.is_read, row, COL_IS_READ);
    set_flag(message.is_sent, row, COL_IS_SENT);
}

// Apple time 0 and other dates that cannot be a message's are 2001 or earlier.
// The year is compared as the text's first four characters; those of
// ASCII, as dates have them, are compared as they are.
bool dated_2001_or_earlier(const std::string &date)
{
    const int YEAR_DIGITS = 4;
    const std::string year = date.substr(0, YEAR_DIGITS);
    if (std::all_of(year.begin(), year.end(), [](unsigned char c) { return c < 0x80; }))
        return year <= "2001";
    return QString::fromStdString(date).left(YEAR_DIGITS) <= QStringLiteral("2001");
}

// A date text of the result view as a number that orders as the text
// does: "YYYY-MM-DD HH:MM:SS" read as the digits YYYYMMDDHHMMSS, plus one;
// 0 for a text of any other form.
uint64_t date_number(const std::string &date)
{
    static const char FORM[] = "0000-00-00 00:00:00";
    if (date.size() != sizeof FORM - 1)
        return 0;
    uint64_t number = 0;
    for (size_t i = 0; i < date.size(); ++i) {
        const char c = date[i];
        if (FORM[i] != '0') {
            if (c != FORM[i])
                return 0;
        } else if (c < '0' || c > '9') {
            return 0;
        } else {
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    return number + 1;
}

// The positions of count messages newest first, as SQLite sorts their date
// texts (date_of(position)) in descending order (a missing date, read as "",
// last); messages of equal dates keep their order. Dates of the usual form
// are compared as numbers, any other as texts: the two orders agree.
template <class DateOf>
std::vector<uint32_t> newest_first(size_t count, DateOf date_of)
{
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
        keys.emplace_back(date_number(date_of(i)), static_cast<uint32_t>(i));
    std::sort(keys.begin(), keys.end(), [&date_of](const auto &a, const auto &b) {
        if (a.first != 0 && b.first != 0) {
            if (a.first != b.first)
                return a.first > b.first;
        } else {
            const int order = date_of(a.second).compare(date_of(b.second));
            if (order != 0)
                return order > 0;
        }
        return a.second < b.second;
    });
    std::vector<uint32_t> positions;
    positions.reserve(keys.size());
    for (const auto &key : keys)
        positions.push_back(key.second);
    return positions;
}

// Puts the message at positions[i] at i, for every i, in place: one
// move of each message, and no second copy of them all.
void reorder(std::vector<sms_detail> &messages, std::vector<uint32_t> positions)
{
    for (uint32_t start = 0; start < positions.size(); ++start) {
        if (positions[start] == start)
            continue;
        sms_detail held = std::move(messages[start]);
        uint32_t at = start;
        while (positions[at] != start) {
            const uint32_t from = positions[at];
            messages[at] = std::move(messages[from]);
            positions[at] = at;
            at = from;
        }
        messages[at] = std::move(held);
        positions[at] = at;
    }
}

bool phone_matches(const QString &address, const std::string &phone)
{
    const QString number = QString::fromStdString(phone);
    if (number.size() < MIN_PHONE_LENGTH)
        return false;
    return number.size() > address.size() ? number.contains(address) : address.contains(number);
}

QString name_of(const address_detail &contact)
{
    return QString::fromStdString(contact.display_name.empty() ? contact_name(contact, name_order::first_last)
                                                               : contact.display_name);
}

// Message texts come from the backup: they must never become markup.
QString html_text(const std::string &utf8)
{
    return QString::fromStdString(utf8).toHtmlEscaped().replace('\'', QLatin1String("&#39;"));
}

// sender: who wrote an incoming message of a group chat; empty elsewhere.
void write_message(QTextStream &page, const sms_detail &message, const QString &sender)
{
    page << (message.is_from_me ? "<ul class=\"msg-mine\">" : "<ul class=\"msg-sender\">") << "<li>"
         << "<p class=\"time\">" << html_text(message.date) << "</p>";
    if (!sender.isEmpty())
        page << "<p class=\"sender\">" << html_text(sender.toStdString()) << "</p>";
    page << (message.obtain_way == OBTAIN_WAY_CARVED ? "<p class=\"cxt delete\">" : "<p class=\"cxt\">")
         << html_text(message.content) << "</p>"
         << "</li><div class=\"clear\"></div> </ul>";
}

} // namespace

app_message::app_message(std::string dir) : dir(std::move(dir)) {}

void app_message::seek(std::string)
{
    report_started(OP_SMS, 0);
    if (file_map.empty())
        return report(OP_SMS, TYPE_ERROR, NO_FILE);
    const stored_database messages = first_database(dir);
    if (messages.path.empty())
        return report(OP_SMS, TYPE_ERROR, NO_DATABASE);

    SeekProgressIndicator indicator;
    quelt::sqlite::isms::SmsSeeker seeker(messages.path, "", nullptr, messages.wal_path);
    seeker.registerSeekSmsMessageProgressIndicator(&indicator);
    Incident incident;
    carve_with_progress(OP_SMS, indicator,
                        [&] { seeker.seek(carve_threads(std::thread::hardware_concurrency()), incident); });
    if (!incident.succeeded())
        return report(OP_SMS, TYPE_ERROR, incident.toString(INCIDENT_SEPARATOR));
    // A live read cut short or read past a damaged cell (or beside a log
    // SQLite does not read whole), or a failed carving, still leaves the
    // messages found; the user learns that some may be missing or damaged.
    for (const Incident &loss : {seeker.getLiveReadIncident(), seeker.getCarvingIncident()})
        if (!loss.succeeded())
            report(OP_SMS, TYPE_MESSAGE, loss.toString(INCIDENT_SEPARATOR));
    read_conversations(seeker.getTargetDb());
    report_finished(OP_SMS, 0);
}

void app_message::read_conversations(void *resultDb)
{
    // Every row is read, one at a time, straight into its conversation;
    // the conversations are put in order and join the reader's only once
    // the whole result has been read.
    unordered_messages messages;
    expect_conversation_sizes(resultDb, messages);
    Incident incident;
    SqliteAssistant::forEachRow(
        resultDb, SQL_MESSAGES,
        [&](const StatementRow &row) {
            add_message(row, messages);
            return true;
        },
        incident);
    if (!incident.succeeded())
        return report(OP_SMS, TYPE_MESSAGE, incident.toString(INCIDENT_SEPARATOR));
    conversation_map conversations = ordered_conversations(messages);
    join_conversations(conversations);
    name_group_chats(resultDb);
    add_items();
}

void app_message::name_group_chats(void *resultDb)
{
    // A failed read names no chat, rather than some of them.
    std::map<int, QString> names;
    std::map<int, QStringList> members;
    Incident incident;
    SqliteAssistant::forEachRow(
        resultDb, SQL_GROUP_CHATS,
        [&](const StatementRow &row) {
            if (!row.isInteger(CHAT_ID))
                return true;
            const int key = group_chat_key(row.integer(CHAT_ID));
            std::string displayName;
            set_text(displayName, row, CHAT_DISPLAY_NAME);
            if (!displayName.empty())
                names[key] = QString::fromStdString(displayName);
            std::string address;
            set_text(address, row, CHAT_MEMBER);
            if (!address.empty())
                members[key] << sender_name(address);
            return true;
        },
        incident);
    if (!incident.succeeded())
        return;
    for (const auto &chat : names)
        chat_names[chat.first] = chat.second;
    for (const auto &chat : members)
        chat_names.emplace(chat.first, chat.second.join(MEMBER_SEPARATOR));
}

int app_message::group_chat_key(long long chatId)
{
    return -static_cast<int>(chatId);
}

bool app_message::is_group_chat(int key)
{
    return key < 0;
}

void app_message::expect_conversation_sizes(void *resultDb, unordered_messages &messages)
{
    // Only a hint: without it the lists grow as they are filled.
    Incident incident;
    SqliteAssistant::forEachRow(
        resultDb, SQL_CONVERSATION_SIZES,
        [&messages](const StatementRow &row) {
            if (row.isInteger(SIZE_KEY) && row.isInteger(SIZE_MESSAGES) && row.integer(SIZE_MESSAGES) > 0) {
                const long long key = row.integer(SIZE_KEY);
                messages.expected[row.integer(SIZE_OF_CHAT) ? group_chat_key(key) : static_cast<int>(key)] =
                    static_cast<size_t>(row.integer(SIZE_MESSAGES));
            }
            return true;
        },
        incident);
}

void app_message::add_message(const StatementRow &row, unordered_messages &messages)
{
    const bool inChat = row.isInteger(COL_CHAT_ID);
    const bool withoutHandle = row.isNull(COL_HANDLE_ID);
    if (!inChat && !withoutHandle && !row.isInteger(COL_HANDLE_ID))
        return;
    const bool numbered = !inChat && withoutHandle;
    const int handleId = inChat     ? group_chat_key(row.integer(COL_CHAT_ID))
                         : numbered ? 0
                                    : static_cast<int>(row.integer(COL_HANDLE_ID));
    // Each message is read where it stays, and taken back when its date
    // leaves it out.
    const auto kept = [&row](const sms_detail &message) {
        return !(row.isText(COL_DATE) && dated_2001_or_earlier(message.date));
    };
    if (numbered) {
        // A left-out message still takes its number.
        messages.without_handle.emplace_back(1);
        sms_detail &message = messages.without_handle.back().front();
        read_message(message, handleId, row);
        messages.without_handle_kept.push_back(kept(message));
        return;
    }
    std::vector<sms_detail> &conversation = messages.by_handle[handleId];
    if (conversation.empty()) {
        const auto expected = messages.expected.find(handleId);
        if (expected != messages.expected.end())
            conversation.reserve(expected->second);
    }
    sms_detail &message = conversation.emplace_back();
    read_message(message, handleId, row);
    if (kept(message))
        return;
    conversation.pop_back();
    if (conversation.empty())
        messages.by_handle.erase(handleId);
}

app_message::conversation_map app_message::ordered_conversations(unordered_messages &messages)
{
    conversation_map conversations;
    for (auto &conversation : messages.by_handle) {
        std::vector<sms_detail> &unordered = conversation.second;
        reorder(unordered, newest_first(unordered.size(), [&unordered](size_t i) -> const std::string & {
                    return unordered[i].date;
                }));
        conversations.emplace(conversation.first, std::move(unordered));
    }
    int lastWithoutHandle = NO_HANDLE_BASE;
    std::vector<std::vector<sms_detail>> &unnumbered = messages.without_handle;
    const auto order = newest_first(unnumbered.size(), [&unnumbered](size_t i) -> const std::string & {
        return unnumbered[i].front().date;
    });
    for (uint32_t position : order) {
        const int handleId = ++lastWithoutHandle;
        if (!messages.without_handle_kept[position])
            continue;
        std::vector<sms_detail> &alone = unnumbered[position];
        alone.front().handle_id = handleId;
        // Numbers only grow: each goes last, but for a handle numbered as high.
        const auto numbered = conversations.emplace_hint(conversations.end(), handleId, std::vector<sms_detail>());
        if (numbered->second.empty())
            numbered->second.swap(alone);
        else
            numbered->second.push_back(std::move(alone.front()));
    }
    std::vector<std::vector<sms_detail>>().swap(unnumbered);
    return conversations;
}

void app_message::join_conversations(conversation_map &conversations)
{
    const std::lock_guard<std::mutex> guard(data_lock);
    if (message_groups.empty())
        return message_groups.swap(conversations);
    for (auto &conversation : conversations) {
        std::vector<sms_detail> &messages = message_groups[conversation.first];
        if (messages.empty())
            messages = std::move(conversation.second);
        else
            messages.insert(messages.end(), std::make_move_iterator(conversation.second.begin()),
                            std::make_move_iterator(conversation.second.end()));
    }
}

void app_message::add_items()
{
    {
        const std::lock_guard<std::mutex> guard(data_lock);
        message_items.reserve(message_items.size() + message_groups.size());
    }
    for (const auto &group : message_groups) {
        const std::vector<sms_detail> &messages = group.second;
        const sms_detail &newest = messages.front();
        const auto carved = std::count_if(messages.begin(), messages.end(), [](const sms_detail &message) {
            return message.obtain_way != OBTAIN_WAY_LIVE;
        });
        QString count = QString::number(messages.size());
        if (carved > 0)
            count += "(" + QString::number(carved) + ")";
        const std::lock_guard<std::mutex> guard(data_lock);
        message_items.push_back(
            {group.first, conversation_name(newest), QString::fromStdString(newest.date), count, 0, carved > 0});
    }
}

QString app_message::conversation_name(const sms_detail &newest) const
{
    const auto chat = chat_names.find(newest.handle_id);
    if (chat != chat_names.end() && !chat->second.isEmpty())
        return chat->second;
    if (!newest.address.empty())
        return sender_name(newest.address);
    return QStringLiteral("未知联系人-") + QString::number(newest.handle_id);
}

std::vector<sms_detail> app_message::conversation_of(int handle) const
{
    const std::lock_guard<std::mutex> guard(data_lock);
    const auto group = message_groups.find(handle);
    return group == message_groups.end() ? std::vector<sms_detail>() : group->second;
}

QString app_message::sender_name(const std::string &utf8Address) const
{
    const QString address = QString::fromStdString(utf8Address);
    const auto contact = std::find_if(contact_list.begin(), contact_list.end(), [&](const address_detail &c) {
        return std::any_of(c.phones.begin(), c.phones.end(),
                           [&](const std::string &phone) { return phone_matches(address, phone); });
    });
    const QString name = contact == contact_list.end() ? QString() : name_of(*contact);
    return name.isEmpty() ? address : name;
}

QString app_message::group_sender(const sms_detail &message) const
{
    return message.address.empty() ? QStringLiteral("未知联系人") : sender_name(message.address);
}

bool app_message::message_get_record_html(int handle, std::string path, bool carvedOnly)
{
    output_file file;
    if (!file.open(QString::fromStdString(path), QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const std::vector<sms_detail> messages = conversation_of(handle);

    QTextStream page(file.device());
    page.setCodec("utf8");
    page << PAGE_HEAD;
    // A group chat names the same few members on every message: each is
    // looked up in the contacts once.
    std::unordered_map<std::string, QString> senders;
    for (const sms_detail &message : messages) {
        if (carvedOnly && message.obtain_way == OBTAIN_WAY_LIVE)
            continue;
        QString sender;
        if (is_group_chat(handle) && !message.is_from_me) {
            auto known = senders.find(message.address);
            if (known == senders.end())
                known = senders.emplace(message.address, group_sender(message)).first;
            sender = known->second;
        }
        write_message(page, message, sender);
    }
    html_text::end_page(page);
    page.flush();
    // A full disk or a failing device must not pass for a written page.
    return page.status() == QTextStream::Ok && file.commit();
}

} // namespace details
} // namespace commom
