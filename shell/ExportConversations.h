#ifndef LOOMFIX_SHELL_EXPORTCONVERSATIONS_H
#define LOOMFIX_SHELL_EXPORTCONVERSATIONS_H

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportJob.h"
#include "RecordItems.h"

namespace commom {
namespace details {
class backup;
}
} // namespace commom

// One conversation to export: the name its page is called after and the id
// its page writer takes (a handle, a contact id, a QQ or group number).
struct ConversationPage {
    QString name;
    long long id = 0;
};

// Writes the page of one conversation into a path (UTF-8); false when the
// page could not be written.
using PageWriter = std::function<bool(long long id, const std::string &path)>;

// The conversations of the exported message rows.
std::vector<ConversationPage> messagePages(const std::vector<TextmsgDataItem> &items, bool all);
// The conversations of the exported WeChat rows; a row whose count text is
// exactly "0" has no messages and no page.
std::vector<ConversationPage> weixinPages(const std::vector<WchatDataItem> &items, bool all);

// The conversations of the exported QQ rows; as for WeChat, a count text of
// exactly "0" means no page.
std::vector<ConversationPage> qqPages(const std::vector<QQModelItem> &items, bool all);

// Writes one page per conversation into folder, named after it with ".html"
// (ExportNames: one safe component, repeats numbered). Without a writer (the
// backup is gone) every page fails.
void exportConversations(const QString &folder, const std::vector<ConversationPage> &pages, const PageWriter &write,
                         ExportOutcome &outcome);

// The exports of the three kinds of conversation from a backup (none when it
// is gone): one page per exported row into folder.
void exportMessageConversations(const QString &folder, const std::vector<TextmsgDataItem> &items, bool all,
                                std::shared_ptr<commom::details::backup> source, ExportOutcome &outcome);
// The pages' pictures, videos and voice files go into the folder "files"
// beside them (made when a page is to be written; a page whose media cannot
// be copied still shows its texts).
void exportWeixinConversations(const QString &folder, const std::vector<WchatDataItem> &items, bool all,
                               std::shared_ptr<commom::details::backup> source, const std::string &account,
                               ExportOutcome &outcome);
// The friends' or, with groups, the groups' pages of a QQ account; their
// pictures go into the folder "images" beside them.
void exportQqConversations(const QString &folder, const std::vector<QQModelItem> &items, bool all,
                           std::shared_ptr<commom::details::backup> source, const std::string &account, bool groups,
                           ExportOutcome &outcome);

#endif
