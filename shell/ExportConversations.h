#ifndef LOOMFIX_SHELL_EXPORTCONVERSATIONS_H
#define LOOMFIX_SHELL_EXPORTCONVERSATIONS_H

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportJob.h"
#include "app_message.h"
#include "chat_records.h"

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

// Writes one page per conversation into folder, named after it with ".html"
// (ExportNames: one safe component, repeats numbered). Without a writer (the
// backup is gone) every page fails.
void exportConversations(const QString &folder, const std::vector<ConversationPage> &pages, const PageWriter &write,
                         ExportOutcome &outcome);

// The WeChat export of an account's rows: its pages, whose pictures, videos
// and voice files go into the folder "files" beside them (made when a page is
// to be written; a page whose media cannot be copied still shows its texts).
void exportWeixinConversations(const QString &folder, const std::vector<WchatDataItem> &items, bool all,
                               std::shared_ptr<commom::details::backup> source, const std::string &account,
                               ExportOutcome &outcome);

// The page writers of a backup, each holding the backup while it is used;
// null for an empty backup.
PageWriter messageWriter(std::shared_ptr<commom::details::backup> source);
PageWriter qqWriter(std::shared_ptr<commom::details::backup> source, const std::string &account, bool groups);

#endif
