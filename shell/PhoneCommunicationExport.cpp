// The controller's exports: on the user-interface thread each takes the
// records that the category's page hands it (its rows and, on a chat page,
// the account shown), then one detached thread writes the output and reports
// its end through export_finish.
#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "CategoryRecords.h"
#include "ExportCategories.h"
#include "ExportConversations.h"
#include "ExportFiles.h"
#include "ExportJob.h"
#include "ExportTables.h"
#include "PhoneCommunication.h"
#include "backup.h"
#include "backup_manage.h"
#include "output_file.h"

using commom::details::backup;
using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

// What a category page of the result page hands an export.
PageRecords pageRecords(int page)
{
    return recordsOf(*PhoneCommunication::Instance()->exportSource(), page);
}

PageRecords categoryRecords(ResultCategory category)
{
    return pageRecords(exportOf(category).page);
}

// The ticked rows of the records; none without rows.
struct TickedRows {
    int operator()(std::monostate) const { return 0; }
    template <typename Item>
    int operator()(const std::vector<Item> &items) const
    {
        return static_cast<int>(
            std::count_if(items.begin(), items.end(), [](const Item &item) { return tickOf(item) == Qt::Checked; }));
    }
};

// The outputs an export of the records would write.
struct ExportedRows {
    bool all;
    int operator()(std::monostate) const { return 0; }
    int operator()(const std::vector<WchatDataItem> &items) const
    {
        return static_cast<int>(weixinPages(items, all).size());
    }
    int operator()(const std::vector<QQModelItem> &items) const
    {
        return static_cast<int>(qqPages(items, all).size());
    }
    template <typename Item>
    int operator()(const std::vector<Item> &items) const
    {
        return static_cast<int>(exportedItems(items, all).size());
    }
};

// A folder of HTML output: made when missing and given the page assets that
// the pages link. False when the folder is not there.
bool prepareHtmlFolder(const QString &folder)
{
    const bool ready = make_output_folder(folder);
    copyPageAssets(PhoneCommunication::Instance()->applicationFolder() + "/../Resources", folder);
    return ready;
}

// The backup of a key as the export thread finds it in the catalogue.
std::shared_ptr<backup> backupOf(const std::string &key)
{
    return singleton<backup_manage>::instance_ptr()->get(key);
}

template <typename Item>
using TableWriter = bool (*)(const QString &, const std::vector<Item> &);

template <typename Item>
bool startTableExport(PhoneCommunication *controller, ResultCategory category, bool all, const QString &chosen,
                      const char *file, TableWriter<Item> write)
{
    std::vector<Item> items = itemsOf<Item>(categoryRecords(category));
    const QString folder = exportFolder(category, chosen);
    prepareHtmlFolder(folder);
    startExportThread(controller, [items = std::move(items), all, path = folder + file, write](ExportOutcome &outcome) {
        outcome.add(write(path, exportedItems(items, all)));
    });
    return true;
}

// Copies the exported tiles' files, each named after its caption and suffix.
bool startTileCopies(PhoneCommunication *controller, ResultCategory category, bool all, const QString &chosen,
                     const char *suffix)
{
    startExportThread(controller, [items = itemsOf<WchatAttachDataItem>(categoryRecords(category)), all,
                                   folder = exportFolder(category, chosen), suffix](ExportOutcome &outcome) {
        if (!make_output_folder(folder))
            outcome.add(false);
        std::vector<CopyItem> copies;
        for (const WchatAttachDataItem &item : exportedItems(items, all))
            copies.push_back({item.filePath, item.caption + suffix});
        exportCopies(folder, copies, outcome);
    });
    return true;
}

} // namespace

int PhoneCommunication::getSelectItemsNum(int page)
{
    return std::visit(TickedRows(), pageRecords(page).items);
}

int PhoneCommunication::getExportItemsNum(int page, bool all)
{
    return std::visit(ExportedRows{all}, pageRecords(page).items);
}

bool PhoneCommunication::export_contacts(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::CONTACTS, all, folder, "/contacts.html", &writeContactsTable);
}

bool PhoneCommunication::export_notes(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::NOTES, all, folder, "/notes.html", &writeNotesTable);
}

bool PhoneCommunication::export_calender(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::CALENDAR, all, folder, "/calendar.html", &writeCalendarTable);
}

bool PhoneCommunication::export_reminder(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::REMINDERS, all, folder, "/reminders.html", &writeRemindersTable);
}

bool PhoneCommunication::export_safari(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::SAFARI, all, folder, "/safari.html", &writeSafariTable);
}

bool PhoneCommunication::export_message(QString folder, bool all)
{
    std::vector<TextmsgDataItem> items = itemsOf<TextmsgDataItem>(categoryRecords(ResultCategory::MESSAGE));
    const QString category = exportFolder(ResultCategory::MESSAGE, folder);
    const bool ready = prepareHtmlFolder(category);
    startExportThread(this, [items = std::move(items), all, category, ready,
                             key = backupKey().toStdString()](ExportOutcome &outcome) {
        if (!ready)
            outcome.add(false);
        exportMessageConversations(category, items, all, backupOf(key), outcome);
    });
    return true;
}

bool PhoneCommunication::export_qq(QString folder, bool all)
{
    const PageRecords chats = categoryRecords(ResultCategory::QQ);
    if (!chats.exportable())
        return false;
    const QString category = exportFolder(ResultCategory::QQ, folder);
    const bool ready = prepareHtmlFolder(category);
    startExportThread(this, [items = itemsOf<QQModelItem>(chats), all, category, ready,
                             key = backupKey().toStdString(), account = chats.account.toStdString(),
                             groups = chats.groups](ExportOutcome &outcome) {
        if (!ready)
            outcome.add(false);
        exportQqConversations(category, items, all, backupOf(key), account, groups, outcome);
    });
    return true;
}

bool PhoneCommunication::export_weixin(QString folder, bool all)
{
    const PageRecords chats = categoryRecords(ResultCategory::WEIXIN);
    if (!chats.exportable())
        return false;
    const QString category = exportFolder(ResultCategory::WEIXIN, folder);
    const bool ready = prepareHtmlFolder(category);
    startExportThread(this, [items = itemsOf<WchatDataItem>(chats), all, category, ready,
                             key = backupKey().toStdString(),
                             account = chats.account.toStdString()](ExportOutcome &outcome) {
        if (!ready)
            outcome.add(false);
        exportWeixinConversations(category, items, all, backupOf(key), account, outcome);
    });
    return true;
}

bool PhoneCommunication::export_localimg(QString folder, bool all)
{
    startExportThread(this, [items = itemsOf<WchatAttachDataItem>(categoryRecords(ResultCategory::LOCAL_IMAGES)), all,
                             category = exportFolder(ResultCategory::LOCAL_IMAGES, folder)](ExportOutcome &outcome) {
        if (!make_output_folder(category))
            outcome.add(false);
        exportPhotos(category, exportedItems(items, all), outcome);
    });
    return true;
}

bool PhoneCommunication::export_weixinimg(QString folder, bool all)
{
    return startTileCopies(this, ResultCategory::WEIXIN_IMAGES, all, folder, ".png");
}

bool PhoneCommunication::export_qqimg(QString folder, bool all)
{
    return startTileCopies(this, ResultCategory::QQ_IMAGES, all, folder, ".png");
}

bool PhoneCommunication::export_otherimg(QString folder, bool all)
{
    return startTileCopies(this, ResultCategory::OTHER_IMAGES, all, folder, ".png");
}

bool PhoneCommunication::export_weixin_attach(QString folder, bool all)
{
    // An attachment's caption is its file name.
    return startTileCopies(this, ResultCategory::WEIXIN_ATTACH, all, folder, "");
}

bool PhoneCommunication::export_notes_attach(QString folder, bool all)
{
    startExportThread(this, [items = itemsOf<NotesAttachDataItem>(categoryRecords(ResultCategory::NOTES_ATTACH)), all,
                             category = exportFolder(ResultCategory::NOTES_ATTACH, folder)](ExportOutcome &outcome) {
        if (!make_output_folder(category))
            outcome.add(false);
        std::vector<CopyItem> copies;
        for (const NotesAttachDataItem &item : exportedItems(items, all))
            copies.push_back({item.localPath, item.relativePath});
        exportCopies(category, copies, outcome);
    });
    return true;
}
