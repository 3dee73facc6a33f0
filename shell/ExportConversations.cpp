#include "ExportConversations.h"

#include "ExportNames.h"
#include "ExportJob.h"
#include "backup.h"

using commom::details::backup;

namespace {

// The count text of a WeChat or QQ row without messages.
const char *const NO_MESSAGES = "0";
// The folder of a WeChat page's media beside it, as its links name it.
const char *const WEIXIN_MEDIA = "files";

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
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

void exportConversations(const QString &folder, const std::vector<ConversationPage> &pages, const PageWriter &write,
                         ExportOutcome &outcome)
{
    ExportNames names;
    const std::string prefix = utf8(folder) + "/";
    exportEach(pages, outcome, [&](const ConversationPage &page) {
        return write && write(page.id, prefix + utf8(names.claim(page.name, ".html")));
    });
}

void exportWeixinConversations(const QString &folder, const std::vector<WchatDataItem> &items, bool all,
                               std::shared_ptr<backup> source, const std::string &account, ExportOutcome &outcome)
{
    const std::vector<ConversationPage> pages = weixinPages(items, all);
    const QString media = folder + "/" + WEIXIN_MEDIA;
    if (!pages.empty())
        makeCategoryFolder(media);
    PageWriter write;
    if (source)
        write = [source, account, media = utf8(media)](long long id, const std::string &path) {
            return source->wchat_get_friend_record_html(account, static_cast<int>(id), path, false, media,
                                                        WEIXIN_MEDIA, true);
        };
    exportConversations(folder, pages, write, outcome);
}

PageWriter messageWriter(std::shared_ptr<backup> source)
{
    if (!source)
        return nullptr;
    return [source](long long id, const std::string &path) {
        return source->message_get_record_html(static_cast<int>(id), path, false);
    };
}

PageWriter qqWriter(std::shared_ptr<backup> source, const std::string &account, bool groups)
{
    if (!source)
        return nullptr;
    if (groups)
        return [source, account](long long id, const std::string &path) {
            return source->mqq_get_group_record_html(account, id, path, true);
        };
    return [source, account](long long id, const std::string &path) {
        return source->mqq_get_friend_record_html(account, id, path, true);
    };
}
