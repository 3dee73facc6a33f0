#include "ExportConversations.h"

#include "ExportNames.h"
#include "ExportJob.h"
#include "backup.h"
#include "output_file.h"

using commom::details::backup;

namespace {

// The count text of a WeChat or QQ row without messages.
const char *const NO_MESSAGES = "0";
// The folders of a page's media beside it, as its links name them.
const char *const WEIXIN_MEDIA = "files";
const char *const QQ_MEDIA = "images";

// A media folder beside the pages, made when there is a page to write.
void makeMediaFolder(const QString &folder, const char *name, const std::vector<ConversationPage> &pages)
{
    if (!pages.empty())
        make_output_folder(folder + "/" + name);
}

} // namespace

std::vector<ConversationPage> messagePages(const std::vector<TextmsgDataItem> &items, bool all)
{
    std::vector<ConversationPage> pages;
    for (const TextmsgDataItem &item : exportedItems(items, all))
        pages.push_back({item.name, item.handleId});
    return pages;
}

std::vector<ConversationPage> weixinPages(const std::vector<WchatDataItem> &items, bool all)
{
    std::vector<ConversationPage> pages;
    for (const WchatDataItem &item : exportedItems(items, all))
        if (item.count != NO_MESSAGES)
            pages.push_back({item.name, item.id});
    return pages;
}

std::vector<ConversationPage> qqPages(const std::vector<QQModelItem> &items, bool all)
{
    std::vector<ConversationPage> pages;
    for (const QQModelItem &item : exportedItems(items, all))
        if (item.countText != NO_MESSAGES)
            pages.push_back({item.name, item.uin});
    return pages;
}

void exportConversations(const QString &folder, const std::vector<ConversationPage> &pages, const PageWriter &write,
                         ExportOutcome &outcome)
{
    ExportNames names;
    const std::string prefix = folder.toStdString() + "/";
    exportEach(pages, outcome, [&](const ConversationPage &page) {
        return write && write(page.id, prefix + names.claim(page.name, ".html").toStdString());
    });
}

void exportMessageConversations(const QString &folder, const std::vector<TextmsgDataItem> &items, bool all,
                                std::shared_ptr<backup> source, ExportOutcome &outcome)
{
    PageWriter write;
    if (source)
        write = [source](long long id, const std::string &path) {
            return source->message_get_record_html(static_cast<int>(id), path, false);
        };
    exportConversations(folder, messagePages(items, all), write, outcome);
}

void exportWeixinConversations(const QString &folder, const std::vector<WchatDataItem> &items, bool all,
                               std::shared_ptr<backup> source, const std::string &account, ExportOutcome &outcome)
{
    const std::vector<ConversationPage> pages = weixinPages(items, all);
    makeMediaFolder(folder, WEIXIN_MEDIA, pages);
    PageWriter write;
    if (source)
        write = [source, account,
                 media = folder.toStdString() + "/" + WEIXIN_MEDIA](long long id, const std::string &path) {
            return source->wchat_get_friend_record_html(account, static_cast<int>(id), path, false, media,
                                                        WEIXIN_MEDIA, true);
        };
    exportConversations(folder, pages, write, outcome);
}

void exportQqConversations(const QString &folder, const std::vector<QQModelItem> &items, bool all,
                           std::shared_ptr<backup> source, const std::string &account, bool groups,
                           ExportOutcome &outcome)
{
    const std::vector<ConversationPage> pages = qqPages(items, all);
    makeMediaFolder(folder, QQ_MEDIA, pages);
    PageWriter write;
    if (source && groups)
        write = [source, account](long long id, const std::string &path) {
            return source->mqq_get_group_record_html(account, id, path, true);
        };
    else if (source)
        write = [source, account](long long id, const std::string &path) {
            return source->mqq_get_friend_record_html(account, id, path, true);
        };
    exportConversations(folder, pages, write, outcome);
}
